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
};

// An empty table; required before the first storeDefinition.
void initDefinitions(DefinitionTable* table);

// Stores the definition statement text, of length length, which begins with "/" and ends with "def":
// the entry is the text between them, less the blank in front of "def". An abbreviation of "bind def"
// or "load def" becomes «name def» and sets endWord (kEndWordSize bytes) to its name.
// 1 stored or dropped (a full table, nothing after the slash), -1 when the entry could not be allocated.
int32_t storeDefinition(DefinitionTable* table, const char* text, int32_t length, char* endWord);

// Whether some indexed name begins with byte (0 for the empty name): a false answer means no lookup of
// a word beginning with it can succeed.
inline bool mayBeDefined(const DefinitionTable* table, uint8_t first) {
    return (table->firstBytes[first >> 5] & (1u << (first & 31))) != 0;
}

// The index of the first entry named word, or -1.
int32_t findDefinition(const DefinitionTable* table, const char* word);

// What follows an entry's name and the blank after it; empty for an entry without a blank.
const char* definitionBody(const char* entry);

void releaseDefinitions(DefinitionTable* table);
