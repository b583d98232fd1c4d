// Feeds the plain statement rules one byte per KernelRead and steps back over a byte looked at ahead:
// the file positions a block-reading reader must reproduce, whatever its blocks.
#include "tests/equivalence/byte_reader_reference.h"

#include "kernel/kernel_services.h"
#include "psread/statement_step.h"

int32_t readStatementByteByByte(int32_t fileHandle, char* text, const char* endWord) {
    StatementState state;
    beginStatement(&state, endWord);
    for (;;) {
        uint8_t byte = 0;
        if (KernelRead(fileHandle, &byte, 1) < 1) return -1;
        const StatementStep step = stepStatement(&state, text, &byte, 1, VectorPath::Scalar);
        if (step.end == StatementEnd::NeedsMore) continue;
        if (step.used == 0) KernelSeek(fileHandle, -1, kSeekFromCurrent);
        return step.end == StatementEnd::Ended ? 1 : -1;
    }
}
