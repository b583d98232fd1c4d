// The bytes under a decode chain: refilled from the kernel file only when every byte is used, so what a
// chain leaves unread stays in the buffer for the reader after it.
#include "psfilters/byte_input.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

int32_t startFileInput(ByteInput* input, int32_t file, uint32_t bufferSize) {
    *input = {file, nullptr, nullptr, 0, 0, 0, false, 0};
    if (bufferSize == 0) bufferSize = 1;
    input->buffer = static_cast<uint8_t*>(KernelAlloc(bufferSize));
    if (input->buffer == nullptr) return ResultNoMemory;
    input->bytes = input->buffer;
    input->capacity = bufferSize;
    return ResultSuccess;
}

void startMemoryInput(ByteInput* input, const uint8_t* bytes, uint32_t size) {
    *input = {-1, nullptr, bytes, 0, 0, size, true, 0};
}

void releaseInput(ByteInput* input) {
    if (input->buffer != nullptr) KernelFree(input->buffer);
    input->buffer = nullptr;
    input->bytes = nullptr;
    input->start = input->end = 0;
}

ByteSpan peekInput(ByteInput* input) {
    if (input->start == input->end && !input->ended && input->failure == 0 && input->file >= 0) {
        const int32_t got = KernelRead(input->file, input->buffer, input->capacity);
        input->bytes = input->buffer;
        input->start = 0;
        input->end = got > 0 ? uint32_t(got) : 0;
        if (got < 0) input->failure = ResultReadError;
        if (got == 0) input->ended = true;
    }
    return {input->bytes + input->start, input->end - input->start};
}

void consumeInput(ByteInput* input, uint32_t count) {
    const uint32_t left = input->end - input->start;
    input->start += count < left ? count : left;
}
