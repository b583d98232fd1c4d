// The statement reader's individual paths, and the one choice of path for the reader, its step and the
// image search. Every path keeps the plain path's rules exactly: the SSE2 ones take the commonest
// stretches many bytes at a time and leave every other one to the plain code.
#pragma once

#include <cstdint>

#include "common/byte_text.h"
#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/statement_state.h"

// The path the statement rules, the whole-statement step and the image search take for the one asked
// for: the SSE2 code where a vector path that runs here is asked for (they have no AVX2 code of their
// own, and every processor with AVX2 has SSE2), the plain code otherwise.
static inline VectorPath readerPathFor(VectorPath asked) {
    return asked != VectorPath::Scalar && vectorPathRuns(asked) ? VectorPath::Sse2 : VectorPath::Scalar;
}

// What the plain-run loop needs to know of a byte: plain bytes (no rule of their own, stored as they
// stand), the letters among them, and the two blanks.
enum : uint8_t { kPlainByte = 1, kLetterByte = 2, kBlankByte = 4 };

struct ByteClasses {
    uint8_t of[256];
};

static constexpr ByteClasses makeByteClasses() {
    ByteClasses table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool plain =
            byte != '/' && byte != '{' && byte != '}' && byte != '\r' && byte != '\n' && byte != ' ' && byte != '\t';
        const bool letter = isAsciiLetter(uint8_t(byte));
        table.of[byte] = uint8_t((plain ? kPlainByte : 0) | (letter ? kLetterByte : 0) |
                                 (byte == ' ' || byte == '\t' ? kBlankByte : 0));
    }
    return table;
}

static constexpr ByteClasses kByteClasses = makeByteClasses();

static inline bool isPlain(uint8_t byte) { return (kByteClasses.of[byte] & kPlainByte) != 0; }

// Only a stored 'f' or the end word's last byte can complete a closing, and only while a definition is
// open; every other stored byte skips the closing tests.
static inline bool mayClose(const StatementState& state, uint8_t byte) {
    return state.openDefinitions > 0 && (byte == 'f' || byte == state.endWordLast);
}

#if ZP_HAVE_SSE2_PATHS
// statement_step_sse2.cpp. A plain byte that cannot complete a closing, just taken from bytes at
// *at - 1 with no slash waiting, starts a run of such bytes and single blanks, stored many at once
// with the byte rules' results; false, with nothing stored, when the blank in front and the byte do
// not both fit, which the byte rules then fail.
bool takePlainRunSse2(StatementState* state, char* text, uint8_t byte, const uint8_t* bytes, uint32_t count,
                      uint32_t* at);
// The text's length up to its first zero, sixteen bytes at a time while they lie inside the buffer.
ZP_SSE2_FUNCTION static inline int32_t textLengthSse2(const char* text) {
    int32_t at = 0;
    for (; at + 16 <= int32_t(kStatementBufferSize); at += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const uint32_t zeros = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_setzero_si128())));
        if (zeros != 0) return at + __builtin_ctz(zeros);
    }
    while (text[at] != '\0') ++at;
    return at;
}

// whole_statement_sse2.cpp. A statement begun afresh that a span holds whole in one of its two
// commonest shapes: a line of plain bytes and single blanks ending in a line end, and a definition
// «/name ... def» of such bytes followed by a printable byte. Every other statement is left to the
// byte rules, which give these two shapes the same text, length and bytes used.
struct WholeStatement {
    uint32_t used;   // bytes of the span consumed; the look-ahead after a definition is not
    int32_t length;  // characters up to the text's first zero
    bool searched;   // the image search's shortcut passed the line by: it is stored as the search leaves it
};

// Stores the statement at the start of bytes into text (a statement buffer of kStatementBufferSize
// bytes) as the byte rules would: the same characters and zero, the bytes behind it untouched. endWord
// is the caller's end word, of endWordLength characters. False, with nothing written, when the span
// does not hold such a statement whole. With a table, a line the image search's shortcut passes by
// (image_search_paths.h) is stored as the search leaves it and marked searched; without one (nullptr) no text
// is cut.
bool takeWholeStatementSse2(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                            int32_t endWordLength, const DefinitionTable* table, WholeStatement* taken);
#endif
