// The statement reader: the statement rules fed from a source that reads ahead in blocks.
#include "psread/statement_reader.h"

#include "common/byte_text.h"
#include "psread/reading_limits.h"
#include "psread/statement_step.h"
#include "psread/whole_statement.h"

namespace {

#if ZP_HAVE_SSE2_PATHS
// The first zero in the text sixteen bytes at a time, while sixteen bytes lie inside the buffer.
ZP_SSE2_FUNCTION int32_t zeroSixteenAtOnce(const char* text) {
    int32_t at = 0;
    for (; at + 16 <= int32_t(kStatementBufferSize); at += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const uint32_t zeros = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_setzero_si128())));
        if (zeros != 0) return at + __builtin_ctz(zeros);
    }
    while (text[at] != '\0') ++at;
    return at;
}
#endif

// The text's length as the rules see it, up to its first zero: a zero byte of the file is stored as
// it stands and ends the text before the stored characters do.
int32_t lengthUpToZero(const char* text, bool sixteenAtOnce) {
#if ZP_HAVE_SSE2_PATHS
    if (sixteenAtOnce) return zeroSixteenAtOnce(text);
#endif
    (void)sixteenAtOnce;
    return textLength(text);
}

}  // namespace

int32_t readStatementFrom(StatementSource* source, char* text, const char* endWord, VectorPath path,
                          int32_t* length, const DefinitionTable* table, bool* searched) {
    if (searched != nullptr) *searched = false;
    if (source->next == source->filled && !refillSource(source)) return -1;
    const bool sixteenAtOnce = path != VectorPath::Scalar && vectorPathRuns(path) && vectorPathRuns(VectorPath::Sse2);
    // Most statements are taken whole from the block, before any state is set up for the byte rules;
    // those hold no zero byte.
    if (sixteenAtOnce) {
        WholeStatement whole;
        if (takeWholeStatement(text, source->block + source->next, source->filled - source->next, endWord,
                               textLength(endWord), searched != nullptr ? table : nullptr, &whole)) {
            source->next += whole.used;
            *length = whole.length;
            if (searched != nullptr) *searched = whole.searched;
            return 1;
        }
    }
    StatementState state;
    beginStatement(&state, endWord);
    for (;;) {
        if (source->next == source->filled && !refillSource(source)) return -1;
        const StatementStep step =
            stepStatement(&state, text, source->block + source->next, source->filled - source->next, path);
        source->next += step.used;
        if (step.end == StatementEnd::Ended) {
            *length = lengthUpToZero(text, sixteenAtOnce);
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
