// The statement reader on arbitrary bytes with an arbitrary end word, statement after statement to the
// end of the input, and the word picker on every statement it returns.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"
#include "psread/word_picker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    char endWord[12] = {};
    const size_t endWordLength = data[0] % 12;
    if (size < 1 + endWordLength) return 0;
    for (size_t i = 0; i < endWordLength; ++i) endWord[i] = data[1 + i] == 0 ? 'd' : char(data[1 + i]);
    const uint8_t* body = data + 1 + endWordLength;
    const size_t bodySize = size - 1 - endWordLength;
    FuzzFiles files(body, bodySize);
    const int32_t handle = KernelOpen(kFuzzInputName, kOpenBinary, kPermissionRead);
    char* text = static_cast<char*>(KernelAlloc(kStatementBufferSize));
    if (handle < 0 || text == nullptr) std::abort();
    text[0] = '\0';
    int32_t previous = 0;
    int32_t lastResult = 0;
    size_t statements = 0;
    uint32_t textSum = 0;
    for (; statements <= bodySize; ++statements) {
        const int32_t result = readStatement(handle, text, endWord);
        lastResult = result;
        if (std::memchr(text, '\0', kStatementBufferSize) == nullptr) std::abort();
        const int32_t position = KernelSeek(handle, 0, kSeekFromCurrent);
        if (position < previous || position > int32_t(bodySize)) std::abort();
        if (result != 1) break;
        // Every statement consumes at least one byte, so the loop ends with the input.
        if (position == previous) std::abort();
        previous = position;
        textSum = textSum * 31 + byteChecksum(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
        char word[100];
        for (int32_t n = -1; n <= 12; ++n) pickWord(text, word, sizeof word, n);
    }
    noteOutcome("statements=%lld last=%d at=%d sum=%08x", static_cast<long long>(statements), int(lastResult),
                int(previous), unsigned(textSum));
    KernelFree(text);
    KernelClose(handle);
    return 0;
}
