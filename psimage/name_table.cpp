// The names of a file, interned in an open-addressing table over the arena.
#include "psimage/name_table.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psimage/operators.h"

namespace {

// The product wraps modulo 2^32, as unsigned arithmetic does; the caller masks the result to a
// slot.
uint32_t nameHash(const uint8_t* text, uint32_t length) {
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; ++i) hash = (hash ^ text[i]) * 16777619u;
    return hash;
}

}  // namespace

// After a failure one of the two blocks may still be held; releaseNameTable frees whichever it
// finds.
int32_t startNameTable(NameTable* table) {
    table->count = 0;
    table->entries = static_cast<NameEntry*>(KernelAlloc(kDefinitionSlots * sizeof(NameEntry)));
    table->slots = static_cast<uint32_t*>(KernelAlloc(kDefinitionSlots * 2 * sizeof(uint32_t)));
    if (table->entries == nullptr || table->slots == nullptr) return ResultNoMemory;
    // A slot of 0 means empty, so all must be cleared before the first search.
    for (uint32_t i = 0; i < kDefinitionSlots * 2; ++i) table->slots[i] = 0;
    return ResultSuccess;
}

void releaseNameTable(NameTable* table) {
    if (table->entries != nullptr) KernelFree(table->entries);
    if (table->slots != nullptr) KernelFree(table->slots);
    // Cleared so that a second release does nothing.
    table->entries = nullptr;
    table->slots = nullptr;
}

bool internName(NameTable* table, TextArena* arena, const uint8_t* text, uint32_t length, uint32_t* id) {
    // Works as a mask because the slot count is a power of two: 16384 slots give 16383, and a
    // search going past the last slot continues at 0.
    const uint32_t mask = kDefinitionSlots * 2 - 1;
    for (uint32_t slot = nameHash(text, length) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = table->slots[slot];
        if (held == 0) {
            // Half the slots stay empty, so a search always ends.
            if (table->count >= kDefinitionSlots) return false;
            NameEntry* entry = &table->entries[table->count];
            entry->arenaOffset = arena->used;
            // Nothing is counted or linked until the text is stored, so a full arena leaves the
            // table unchanged.
            if (!appendBytes(arena, text, length)) return false;
            entry->length = uint16_t(length);
            entry->builtIn = builtInOperator(text, length);
            entry->arity = operatorArityIndex(text, length);
            entry->defined = false;
            entry->definition = unknownValue();
            // Slots hold the id plus one: the first name stores 1 and gets id 0.
            table->slots[slot] = ++table->count;
            *id = table->count - 1;
            return true;
        }
        const NameEntry& entry = table->entries[held - 1];
        if (entry.length == length) {
            bool same = true;
            for (uint32_t i = 0; i < length && same; ++i) same = arena->bytes[entry.arenaOffset + i] == text[i];
            if (same) {
                *id = held - 1;
                return true;
            }
        }
    }
}
