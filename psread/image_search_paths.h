// The image search's individual paths, for the dispatcher in image_search.cpp and for tests that force
// each one, what both do with the word in hand, and the search's shortcut for lines it passes by.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/image_call.h"
#include "psread/reading_limits.h"

// What the search makes of the word in hand, the last word of text (of length characters): the call
// (call->components set), a file it cannot measure, a body of the table entered in place of the text
// (the word to go on with in word), or none of these. name: the name buffer a lookup goes through, or
// null for a lookup by the word alone. bodiesEntered counts the bodies this search entered.
enum class WordVerdict { Found, Failed, EnteredBody, Passed };
WordVerdict examineWordInHand(char* text, int32_t length, const DefinitionTable* table, ImageCall* call, char* word,
                              char* name, int32_t* bodiesEntered);

// Where the last word of text (of length length) begins: after the last blank at position 1 or later,
// the rules of pickWord's last word; 0 when there is no such blank.
int32_t lastWordStart(const char* text, int32_t length);

// The plain path (image_search.cpp): every last word taken out with pickWord and looked at.
ImageSearch searchWordByWord(char* text, const DefinitionTable* table, ImageCall* call, CallWords* words);

// For a line the shortcut passed by, stored cut and of length characters, its first word's: the word
// the search leaves in hand (into word, kWordBufferSize bytes).
void takeWordOfPassedLine(char* word, const char* text, int32_t length);

#if ZP_HAVE_SSE2_PATHS
// image_search_sse2.cpp: the words that cannot matter cut without being taken out; word is the word in
// hand. For a table without a leading empty entry, whose lookups need no name buffer.
ImageSearch searchCuttingSse2(char* text, int32_t length, const DefinitionTable* table, ImageCall* call,
                              char* word);
// The word in one move when the text's first sixteen bytes hold it and its zero; false otherwise.
bool takeShortWordSse2(char* word, const char* text, int32_t length);

// The search's shortcut: a line none of whose words begins with a byte a call or a defined name can
// begin with, for a table with few first bytes of names, is cut by the search at every blank after its
// first byte, and its first word, if it fits the word buffer, is left in hand. The statement reader's
// whole-statement step feeds the shortcut the sixteen-byte pieces it classifies anyway, so that such a
// line is stored already cut and the search is not run for it. Words are split at blanks only, the one
// at position 0 never splitting; the line holds no empty word, as the step takes no line in which a
// blank is followed by a blank or the line end.
struct LineShortcut {
    bool open;  // no word seen so far is worth a look
    int32_t firstCount;
    __m128i firsts[kFewFirstBytes];
    uint32_t wordStartCarry;  // the piece before ended in a blank: the next piece begins a word
    uint32_t firstBlank;      // where the line's first separating blank stands; 0 while none is seen
};

// Whether a line beginning with first may be passed by under table (null: no line may).
static inline bool lineShortcutMayApply(const DefinitionTable* table, uint8_t first) {
    return table != nullptr && first != '%' && table->firstByteCount <= kFewFirstBytes && !mayBeDefined(table, 0);
}

ZP_SSE2_FUNCTION static inline void beginLineShortcut(LineShortcut* shortcut, const DefinitionTable* table) {
    shortcut->open = true;
    shortcut->firstCount = table->firstByteCount;
    for (int32_t i = 0; i < shortcut->firstCount; ++i) shortcut->firsts[i] = _mm_set1_epi8(char(table->fewFirstBytes[i]));
    shortcut->wordStartCarry = 1;
    shortcut->firstBlank = 0;
}

// The line's piece at offset at: blanks, its blanks as bits; inLine, the bits of its bytes in the line.
ZP_SSE2_FUNCTION static inline void passLinePiece(LineShortcut* shortcut, __m128i piece, uint32_t blanks,
                                                  uint32_t inLine, uint32_t at) {
    const uint32_t separating = blanks & inLine & (at == 0 ? ~1u : ~0u);
    const uint32_t starts = ((separating << 1) | shortcut->wordStartCarry) & inLine & 0xFFFFu;
    shortcut->wordStartCarry = separating >> 15;
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(piece, _mm_set1_epi8('i')), _mm_cmpeq_epi8(piece, _mm_set1_epi8('c')));
    for (int32_t i = 0; i < shortcut->firstCount; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(piece, shortcut->firsts[i]));
    if ((uint32_t(_mm_movemask_epi8(hit)) & starts) != 0) shortcut->open = false;
    if (shortcut->firstBlank == 0 && separating != 0) shortcut->firstBlank = at + uint32_t(__builtin_ctz(separating));
}

// The line ends at end: whether it is passed by, its first word, which the search leaves in hand,
// fitting the word buffer; *firstWord gets that word's length.
static inline bool closeLineShortcut(const LineShortcut* shortcut, uint32_t end, uint32_t* firstWord) {
    *firstWord = shortcut->firstBlank != 0 ? shortcut->firstBlank : end;
    return shortcut->open && *firstWord < kWordBufferSize;
}
#endif
