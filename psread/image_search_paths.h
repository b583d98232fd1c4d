// The image search's individual paths, for the dispatcher in image_search.cpp and for tests that force
// each one, what both do with the word in hand, and the search's shortcut for lines it passes by.
#pragma once

#include <cstdint>

#include "common/byte_text.h"
#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/image_call.h"
#include "psread/reading_limits.h"

// Replaces text by the body of entry and puts the word to go on with into word; true when that word is
// "image", the sign of a body that carries the call with its operands in front of the width.
bool enterProcedureBody(char* text, const char* entry, char* word);

// What the search makes of the word in hand, the last word of text (of length characters): the call
// (call->components set), a file it cannot measure, a body of the table entered in place of the text
// (the word to go on with in word), or none of these. name: the name buffer a lookup goes through, or
// null for a lookup by the word alone. bodiesEntered counts the bodies this search entered. Inline, as
// both paths run it for every word they look at.
enum class WordVerdict { Found, Failed, EnteredBody, Passed };
static inline WordVerdict examineWordInHand(char* text, int32_t length, const DefinitionTable* table, ImageCall* call,
                                            char* word, char* name, int32_t* bodiesEntered) {
    // «... false 3 colorimage»: the count stands 12 characters before the end.
    constexpr int32_t kColorImageCountDistance = 12;
    if (textEquals(word, "image")) {
        call->components = 1;
        return WordVerdict::Found;
    }
    if (textEquals(word, "colorimage")) {
        if (length < kColorImageCountDistance) return WordVerdict::Failed;
        call->components = int32_t(uint8_t(text[length - kColorImageCountDistance])) - '0';
        return WordVerdict::Found;
    }
    const int32_t found = name != nullptr ? lookUpName(table, word, name) : findDefinition(table, word);
    if (found < 0) return WordVerdict::Passed;
    // Entering the same body twice would repeat the same steps for ever, so a search that enters more
    // bodies than there are entries has met a procedure that names itself.
    if (*bodiesEntered == table->count) return WordVerdict::Failed;
    if (*bodiesEntered == 0) call->siteLength = length;
    ++*bodiesEntered;
    if (enterProcedureBody(text, table->entries[found], word)) call->operandOffset = 1;
    return WordVerdict::EnteredBody;
}

// Where the last word of text (of length length) begins: after the last blank at position 1 or later,
// the rules of pickWord's last word; 0 when there is no such blank.
static inline int32_t lastWordStart(const char* text, int32_t length) {
    for (int32_t i = length - 1; i >= 1; --i) {
        if (text[i] == ' ') return i + 1;
    }
    return 0;
}

// The plain path (image_search.cpp): every last word taken out with pickWord and looked at.
ImageSearch searchWordByWord(char* text, const DefinitionTable* table, ImageCall* call, CallWords* words);

#if ZP_HAVE_SSE2_PATHS
// image_search_sse2.cpp: the words that cannot matter cut without being taken out; word is the word in
// hand. For a table without a leading empty entry, whose lookups need no name buffer.
ImageSearch searchCuttingSse2(char* text, int32_t length, const DefinitionTable* table, ImageCall* call, char* word);

// The search's shortcut: a line none of whose words begins with a byte a call or a defined name can
// begin with, for a table with few first bytes of names, is cut by the search at every blank after its
// first byte, and its first word, if it fits the word buffer, is left in hand. The statement reader's
// whole-statement step applies these rules to the sixteen-byte pieces it classifies anyway, so that
// such a line is stored already cut and the search is not run for it. Words are split at blanks only,
// the one at position 0 never splitting; the line holds no empty word, as the step takes no line in
// which a blank is followed by a blank or the line end.

// Whether a line beginning with first may be passed by under table (null: no line may).
static inline bool lineShortcutMayApply(const DefinitionTable* table, uint8_t first) {
    return table != nullptr && first != '%' && table->firstByteCount <= kFewFirstBytes && !mayBeDefined(table, 0);
}

// The table's few first bytes of names, each in every byte of a register of firsts; returns how many.
ZP_SSE2_FUNCTION static inline int32_t loadFirstBytePieces(const DefinitionTable* table, __m128i* firsts) {
    for (int32_t i = 0; i < table->firstByteCount; ++i) firsts[i] = _mm_set1_epi8(char(table->fewFirstBytes[i]));
    return table->firstByteCount;
}

// The bytes of piece a word worth a look can begin with, as bits: the calls' first bytes and the
// table's (firsts, count of them).
ZP_SSE2_FUNCTION static inline uint32_t bytesWorthALook(__m128i piece, const __m128i* firsts, int32_t count) {
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(piece, _mm_set1_epi8('i')), _mm_cmpeq_epi8(piece, _mm_set1_epi8('c')));
    for (int32_t i = 0; i < count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(piece, firsts[i]));
    return uint32_t(_mm_movemask_epi8(hit));
}

// A short word in one move: the text's first sixteen bytes hold it and the zero behind it.
ZP_SSE2_FUNCTION static inline bool takeShortWordSse2(char* word, const char* text, int32_t length) {
    if (length >= 16) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(word), _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
    return true;
}
#endif

// For a line the shortcut passed by, stored cut and of length characters, its first word's: the word
// the search leaves in hand (into word, kWordBufferSize bytes). Only the SSE2 path passes lines by.
static inline void takeWordOfPassedLine(char* word, const char* text, int32_t length) {
#if ZP_HAVE_SSE2_PATHS
    if (takeShortWordSse2(word, text, length)) return;
#endif
    for (int32_t i = 0; i < length; ++i) word[i] = text[i];
    word[length] = '\0';
}
