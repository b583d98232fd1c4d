// Names and plain-language explanations of the filter's result codes, for the host's messages.
#pragma once

#include <cstdint>
#include <string>

// "ResultNoMemory" and so on; "unknown result" for a code the filter does not define.
const char* resultName(int32_t result);
// What a result means for the user, e.g. "not enough memory".
const char* resultMeaning(int32_t result);
// "not enough memory (result -1 ResultNoMemory)".
std::string describeResult(int32_t result);
