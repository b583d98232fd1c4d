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
    for (int sample : samples) bytes += char(uint8_t(sample));
    return bytes;
}

std::string hexImageEps(int width, int height, int bits, int components, const std::vector<std::string>& hexLines) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::string call = w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h +
                       "] {currentfile picstr readhexstring pop} ";
    call += components == 1 ? "image" : "false " + std::to_string(components) + " colorimage";
    std::vector<std::string> lines = {"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 " + w + " " + h,
                                      "/picstr " + w + " string def", call};
    lines.insert(lines.end(), hexLines.begin(), hexLines.end());
    lines.push_back("showpage");
    return crlfLines(lines);
}
