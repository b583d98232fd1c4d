// The definitions a PostScript text file makes (/name body def), kept in file order so that the first
// definition of a name wins every lookup.
#pragma once

#include <cstdint>

#include "psread/reading_limits.h"

// Each entry is a kernel block holding «name body» and its zero. The index holds, for each name that
// can be matched, the number of its first entry plus one (0: an empty slot), so that a lookup finds
// what a scan in file order finds without taking every name out again.
struct DefinitionTable {
    char* entries[kMaxDefinitions];
    int32_t count;
    int16_t nameIndex[kDefinitionIndexSlots];
    // One bit per first byte of an indexed name (0 for the empty name), so that most words no entry
    // defines are turned away before they are hashed.
    uint32_t firstBytes[8];
    // The distinct first bytes of the indexed names other than the empty one, in the order met, while
    // there are few: the search then compares many bytes with each of them at once.
    uint8_t fewFirstBytes[kFewFirstBytes];
    int32_t firstByteCount;
    // An entry without a name («/def», «/xdef») is compared against the name buffer as the lookups
    // before left it. Only one that no named entry precedes can ever be the first match, so the first
    // such entry is kept (-1: none), and the last named entry, whose name a lookup that finds nothing
    // leaves in the buffer (-1: none). A name too long for the name buffer counts as no name here.
    int32_t leadingEmpty;
    int32_t lastNamed;
};

// What a definition statement ends with and leaves out of its entry: the blank and "def".
constexpr int32_t kDefinitionTailLength = 4;

// An empty table; required before the first storeDefinition.
void initDefinitions(DefinitionTable* table);

// Stores the definition statement text, of length length, which begins with "/" and ends with "def":
// the entry is the text between them, less the blank in front of "def". An abbreviation of "bind def"
// or "load def" becomes «name def» and sets endWord (kEndWordSize bytes) to its name. «/def» and «/xdef»
// make an empty entry, without a name, in a slot of its own.
// 1 stored or dropped (a full table), -1 when the entry could not be allocated.
int32_t storeDefinition(DefinitionTable* table, const char* text, int32_t length, char* endWord);

// Whether some indexed name begins with byte (0 for the empty name): a false answer means no lookup of
// a word beginning with it can succeed.
inline bool mayBeDefined(const DefinitionTable* table, uint8_t first) {
    return (table->firstBytes[first >> 5] & (1u << (first & 31))) != 0;
}

// The index of the first entry named word, or -1; entries without a name are passed over.
int32_t findDefinition(const DefinitionTable* table, const char* word);

// The lookup of identification: each entry in file order compared with word by its name, taken into
// name (kWordBufferSize bytes, kept for the whole identification), so that an entry without a name is
// compared against what the buffer held before. The index of the first match, or -1.
int32_t lookUpName(const DefinitionTable* table, const char* word, char* name);

// What follows an entry's name and the blank after it; empty for an entry without a blank.
const char* definitionBody(const char* entry);

void releaseDefinitions(DefinitionTable* table);
