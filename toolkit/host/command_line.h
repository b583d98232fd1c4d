// epsfilter's command line: reads the arguments, loads the filter module and runs a command.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Runs epsfilter with args (without the program name); messages go to out and err, and progress to
// progressStream when that is a terminal (null for none). Returns the exit status.
int runEpsfilter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::FILE* progressStream);
