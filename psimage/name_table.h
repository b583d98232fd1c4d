// The names a file uses, each kept once in the arena under a small id, with the value the file last
// defined for it and the built-in operator it names when the file defines nothing for it.
#pragma once

#include <cstdint>

#include "psimage/image_limits.h"
#include "psimage/ps_value.h"
#include "psimage/text_arena.h"

struct NameEntry {
    uint32_t arenaOffset;
    uint16_t length;
    uint8_t builtIn;  // an Operator code, 0 for none
    uint8_t arity;    // operatorArityIndex of the name
    bool defined;
    Value definition;
};

struct NameTable {
    NameEntry* entries;  // kDefinitionSlots entries, kernel block
    uint32_t* slots;     // hash slots holding 1 + entry index, 0 for empty
    uint32_t count;
};

int32_t startNameTable(NameTable* table);
void releaseNameTable(NameTable* table);
// The id of the name, interning it; false when the table or the arena is full.
bool internName(NameTable* table, TextArena* arena, const uint8_t* text, uint32_t length, uint32_t* id);
