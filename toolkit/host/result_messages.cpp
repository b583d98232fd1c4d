/*
 * Turns a result code into one line for the user: its meaning, then the number and symbolic name
 * in brackets. A refusal with an explanation puts that in place of the meaning; one without falls
 * back to the result's own text, to which the system error kept by the kernel may be added. That
 * error has to be cleared before an operation whose failure is to be told, or an older one could
 * be blamed.
 */
#include "toolkit/host/result_messages.h"

#include "filter/result_codes.h"
#include "toolkit/host/system_reason.h"
#include "toolkit/kernel/kernel_toolkit.h"

const char* resultName(int32_t result) {
    switch (result) {
        case ResultSuccess: return "ResultSuccess";
        case ResultNotRecognized: return "ResultNotRecognized";
        case ResultNoMemory: return "ResultNoMemory";
        case ResultWriteError: return "ResultWriteError";
        case ResultReadError: return "ResultReadError";
        case ResultBadFormat: return "ResultBadFormat";
        case ResultOpenError: return "ResultOpenError";
        case ResultCreateError: return "ResultCreateError";
        case ResultBadBitsPerPixel: return "ResultBadBitsPerPixel";
        default: return "unknown result";
    }
}

const char* resultMeaning(int32_t result) {
    switch (result) {
        case ResultSuccess: return "done";
        case ResultNotRecognized: return "not recognised as an EPS file this filter reads";
        case ResultNoMemory: return "not enough memory";
        case ResultWriteError: return "the file could not be written completely; the disk may be full";
        case ResultReadError: return "the file could not be read; it may be damaged or cut short";
        case ResultBadFormat: return "unsupported or damaged image format";
        case ResultOpenError: return "cannot open the file";
        case ResultCreateError: return "cannot create the file";
        case ResultBadBitsPerPixel: return "only 8 bits per pixel can be written";
        default: return "the filter stopped with an unexpected result";
    }
}

std::string describeResult(int32_t result) {
    return std::string(resultMeaning(result)) + " (result " + std::to_string(result) + " " + resultName(result) + ")";
}

std::string describeResultAndReason(int32_t result) {
    std::string message = describeResult(result);
    // For other results, such as ResultBadFormat, a kept system error would have nothing to do
    // with the failure.
    const bool aboutTheSystem = result == ResultOpenError || result == ResultCreateError || result == ResultReadError ||
                                result == ResultWriteError;
    const int32_t code = KernelLastSystemError();
    // Zero means that no error is kept, and the message then ends at the closing bracket.
    if (aboutTheSystem && code != 0) message += ": " + systemErrorText(code);
    return message;
}

void forgetSystemError() { KernelClearLastSystemError(); }

std::string describeRefusal(const std::string& explanation, int32_t result) {
    // With an explanation the cause is already known from the file, so no system reason is added.
    if (explanation.empty()) return describeResultAndReason(result);
    return explanation + " (result " + std::to_string(result) + " " + resultName(result) + ")";
}
