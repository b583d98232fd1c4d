// A batch conversion planned before anything runs: each input's output in the batch's folder, named
// after the input's base name, and the refusals that must come first (a stream among the inputs, two
// inputs that would write one output).
#pragma once

#include <string>
#include <vector>

struct BatchJob {
    std::string input;
    std::string output;
};

// Plans one job per input: folder/BASE.extension, BASE the input's file name without its last
// extension. False with a message in *error, naming the inputs at fault, when the plan cannot run.
bool planBatch(const std::string& folder, const std::string& extension, const std::vector<std::string>& inputs,
               std::vector<BatchJob>* jobs, std::string* error);
