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
// A PostScript text EPS whose image call is "W H BITS [W 0 0 -H 0 H] {...} image" (components 1) or
// "... false N colorimage", followed by the given lines of hexadecimal digits.
std::string hexImageEps(int width, int height, int bits, int components, const std::vector<std::string>& hexLines);
