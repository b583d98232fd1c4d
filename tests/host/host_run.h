// Runs epsfilter's commands in the test process, over the built module, and keeps what they printed.
#pragma once

#include <string>
#include <vector>

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

HostRun runHost(const std::vector<std::string>& args);

// A binary PGM (channels 1) or PPM (channels 3) of 8-bit samples, as the host writes it.
std::string pnmBytes(int width, int height, int channels, const std::vector<int>& samples);
