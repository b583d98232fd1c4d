// The statement reader: the statement rules fed from a source that reads ahead in blocks.
#include "psread/statement_reader.h"

#include "common/byte_text.h"
#include "psread/reading_limits.h"
#include "psread/statement_paths.h"
#include "psread/statement_step.h"

int32_t readStatementFrom(StatementSource* source, char* text, const char* endWord, VectorPath path, int32_t* length,
                          const DefinitionTable* table, bool* searched) {
    if (searched != nullptr) *searched = false;
    if (source->next == source->filled && !refillSource(source)) return -1;
    const VectorPath taken = readerPathFor(path);
#if ZP_HAVE_SSE2_PATHS
    // Most statements are taken whole from the block, before any state is set up for the byte rules;
    // those hold no zero byte.
    if (taken == VectorPath::Sse2) {
        WholeStatement whole;
        if (takeWholeStatementSse2(text, source->block + source->next, source->filled - source->next, endWord,
                                   textLength(endWord), searched != nullptr ? table : nullptr, &whole)) {
            source->next += whole.used;
            *length = whole.length;
            if (searched != nullptr) *searched = whole.searched;
            return 1;
        }
    }
#endif
    StatementState state;
    beginStatement(&state, endWord);
    for (;;) {
        if (source->next == source->filled && !refillSource(source)) return -1;
        const StatementStep step =
            stepStatement(&state, text, source->block + source->next, source->filled - source->next, taken);
        source->next += step.used;
        if (step.end == StatementEnd::Ended) {
            // A zero byte of the file is stored as it stands and ends the text before the stored
            // characters do.
#if ZP_HAVE_SSE2_PATHS
            *length = taken == VectorPath::Sse2 ? textLengthSse2(text) : textLength(text);
#else
            *length = textLength(text);
#endif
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
