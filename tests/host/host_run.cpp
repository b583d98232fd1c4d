/*
 * Calls the host's command entry point inside the test process with string streams for its output,
 * and builds the PNM bytes that its files are compared with.
 */
#include "tests/host/host_run.h"

#include <sstream>

#include "tests/support/test_files.h"
#include "toolkit/host/command_line.h"

HostRun runHost(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    HostRun run;
    run.status = runEpsfilter(args, out, err, nullptr);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string pnmBytes(int width, int height, int channels, const std::vector<int>& samples) {
    std::string bytes = std::string(channels == 3 ? "P6" : "P5") + "\n" + std::to_string(width) + " " +
                        std::to_string(height) + "\n255\n";
    // Samples must lie in 0 to 255; 256 would wrap to 0.
    for (int sample : samples) bytes += char(uint8_t(sample));
    return bytes;
}
