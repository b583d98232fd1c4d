// epsfilter: a command-line host of the EPS filter module.
#include <cstdio>
#include <iostream>

#include "toolkit/host/command_line.h"
#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/line_stream.h"

int main(int argc, char** argv) {
    // Images pass through the standard streams as they are, and the text lines end as on any other
    // system, so that a stream gives the very bytes a file does (Windows would rewrite line ends).
    useBinaryMode(kStandardInput);
    useBinaryMode(kStandardOutput);
    int errorDescriptor = 2;
    LineStreamBuffer errorLines(&writeLineToDescriptor, &errorDescriptor);
    std::ostream err(&errorLines);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = runEpsfilter(args, std::cout, err, stderr);
    std::cout.flush();
    return status;
}
