// The statement reader: the statement rules fed from a source that reads ahead in blocks.
#include "psread/statement_reader.h"

#include "psread/statement_step.h"

namespace {

// A reader called on its own gives its read-ahead back before it returns, so a few kilobytes are
// enough to make a long line cost few reads.
constexpr uint32_t kCallReadAhead = 4096;

}  // namespace

int32_t readStatementFrom(StatementSource* source, char* text, const char* endWord, VectorPath path,
                          int32_t* length) {
    StatementState state;
    beginStatement(&state, endWord);
    for (;;) {
        if (source->next == source->filled && !refillSource(source)) return -1;
        const StatementStep step =
            stepStatement(&state, text, source->block + source->next, source->filled - source->next, path);
        source->next += step.used;
        if (step.end == StatementEnd::Ended) {
            *length = state.length;
            return 1;
        }
        if (step.end == StatementEnd::Failed) return -1;
    }
}

int32_t readStatement(int32_t fileHandle, char* text, const char* endWord) {
    // The read-ahead on the stack, given back on every path below.
    uint8_t readAhead[kCallReadAhead];
    StatementSource source;
    openStatementSource(&source, fileHandle, readAhead, kCallReadAhead);
    int32_t length = 0;
    const int32_t result = readStatementFrom(&source, text, endWord, widestVectorPath(), &length);
    closeStatementSource(&source);
    return result;
}
