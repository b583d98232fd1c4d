// epsfilter: a command-line host of the EPS filter module.
#include <cstdio>
#include <iostream>

#include "toolkit/host/command_line.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = runEpsfilter(args, std::cout, std::cerr, stderr);
    std::cout.flush();
    return status;
}
