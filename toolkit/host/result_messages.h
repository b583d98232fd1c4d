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
// describeResult, followed for a result about the system (an open, a read or a write that failed)
// by the reason the kernel kept for the calling thread: "cannot open the file (result -10
// ResultOpenError): Too many open files".
std::string describeResultAndReason(int32_t result);
// Forgets the calling thread's last system error, so that a later failure is not told by an earlier one.
void forgetSystemError();
// A refusal told by what the host found in the file when it found something ("16 bits per sample not
// supported (result -9 ResultBadFormat)"), else as describeResultAndReason.
std::string describeRefusal(const std::string& explanation, int32_t result);
