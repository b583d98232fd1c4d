// The definition table: storing entries, the abbreviation rewrite, lookups by name through the index.
#include "psread/definition_table.h"

#include "common/byte_text.h"
#include "kernel/kernel_services.h"

namespace {

// "bind def" or "load def", which must be followed by at least two more characters.
constexpr int32_t kAbbreviationLength = 8;
constexpr int32_t kAbbreviationMinimumCut = 10;

// FNV-1a over the name's bytes.
uint32_t nameHash(const char* name, int32_t length) {
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < length; ++i) hash = (hash ^ uint8_t(name[i])) * 16777619u;
    return hash;
}

// The slot that holds name, or the empty slot where it would go. The index never fills: it has more
// slots than the table has entries.
int32_t indexSlotFor(const DefinitionTable* table, const char* name, int32_t length) {
    const uint32_t mask = uint32_t(kDefinitionIndexSlots - 1);
    for (uint32_t slot = nameHash(name, length) & mask;; slot = (slot + 1) & mask) {
        const int32_t held = table->nameIndex[slot];
        if (held == 0) return int32_t(slot);
        if (firstWordIs(table->entries[held - 1], name, length)) return int32_t(slot);
    }
}

// A name that does not fit the name buffer is never matched, so it is not indexed; a later entry of a
// name already indexed is never the first match.
void indexName(DefinitionTable* table, int32_t entryIndex) {
    const char* entry = table->entries[entryIndex];
    const int32_t length = firstWordLength(entry);
    if (uint32_t(length) >= kWordBufferSize) return;
    table->lastNamed = entryIndex;
    const int32_t slot = indexSlotFor(table, entry, length);
    if (table->nameIndex[slot] == 0) table->nameIndex[slot] = int16_t(entryIndex + 1);
    const uint8_t first = length > 0 ? uint8_t(entry[0]) : 0;
    const uint32_t bit = 1u << (first & 31);
    if (first != 0 && (table->firstBytes[first >> 5] & bit) == 0) {
        if (table->firstByteCount < kFewFirstBytes) table->fewFirstBytes[table->firstByteCount] = first;
        ++table->firstByteCount;
    }
    table->firstBytes[first >> 5] |= bit;
}

bool isAbbreviationAt(const char* text) {
    return bytesEqual(text, "bind def", kAbbreviationLength) || bytesEqual(text, "load def", kAbbreviationLength);
}

// «bd bind def ...» becomes «bd def». The match lies behind the name's end, so the shorter text always
// fits the entry.
void applyAbbreviation(char* entry, char* endWord) {
    const int32_t length = firstWordLength(entry);
    const char tail[] = " def";
    for (int32_t i = 0; i <= 4; ++i) entry[length + i] = tail[i];
    // A name too long for the end word sets none: it could never be matched in full.
    if (uint32_t(length) >= kEndWordSize) return;
    for (int32_t i = 0; i < length; ++i) endWord[i] = entry[i];
    endWord[length] = '\0';
}

}  // namespace

void initDefinitions(DefinitionTable* table) {
    table->count = 0;
    for (int32_t slot = 0; slot < kDefinitionIndexSlots; ++slot) table->nameIndex[slot] = 0;
    for (uint32_t& bits : table->firstBytes) bits = 0;
    table->firstByteCount = 0;
    table->leadingEmpty = -1;
    table->lastNamed = -1;
}

int32_t storeDefinition(DefinitionTable* table, const char* text, int32_t length, char* endWord) {
    const int32_t cutLength = length - kDefinitionTailLength;
    if (table->count >= kMaxDefinitions) return 1;
    // The entry holds the cut text less its slash, and its zero. «/def» leaves nothing after the cut,
    // not even the slash, so its empty entry is given the byte for its zero.
    char* entry = static_cast<char*>(KernelAlloc(uint32_t(cutLength > 0 ? cutLength : 1)));
    if (entry == nullptr) return -1;
    for (int32_t i = 1; i < cutLength; ++i) entry[i - 1] = text[i];
    entry[cutLength > 0 ? cutLength - 1 : 0] = '\0';
    table->entries[table->count] = entry;
    if (entry[0] == '\0') {
        if (table->leadingEmpty < 0 && table->lastNamed < 0) table->leadingEmpty = table->count;
        ++table->count;
        return 1;
    }
    // The abbreviation rewrite below keeps the name, so the entry can be indexed now.
    indexName(table, table->count++);
    if (cutLength < kAbbreviationMinimumCut) return 1;
    for (int32_t position = 1; position <= cutLength - kAbbreviationMinimumCut; ++position) {
        if (isAbbreviationAt(text + position)) {
            applyAbbreviation(entry, endWord);
            break;
        }
    }
    return 1;
}

int32_t findDefinition(const DefinitionTable* table, const char* word) {
    if (!mayBeDefined(table, uint8_t(word[0]))) return -1;
    // A word with a blank or too long for the name buffer can equal no indexed name.
    int32_t length = 0;
    while (word[length] != '\0') {
        if (word[length] == ' ' || uint32_t(length) >= kWordBufferSize) return -1;
        ++length;
    }
    return table->nameIndex[indexSlotFor(table, word, length)] - 1;
}

int32_t lookUpName(const DefinitionTable* table, const char* word, char* name) {
    // Before any named entry the buffer is compared as it stands; behind one, a match would have been
    // that entry's.
    if (table->leadingEmpty >= 0 && textEquals(name, word)) return table->leadingEmpty;
    const int32_t found = findDefinition(table, word);
    // The buffer is read again only for a leading empty entry: without one nothing needs keeping.
    if (table->leadingEmpty < 0) return found;
    if (found >= 0) {
        copyText(name, word);
    } else if (table->lastNamed >= 0) {
        const char* last = table->entries[table->lastNamed];
        const int32_t length = firstWordLength(last);
        for (int32_t i = 0; i < length; ++i) name[i] = last[i];
        name[length] = '\0';
    }
    return found;
}

const char* definitionBody(const char* entry) {
    const int32_t length = firstWordLength(entry);
    return entry[length] == ' ' ? entry + length + 1 : entry + length;
}

void releaseDefinitions(DefinitionTable* table) {
    for (int32_t i = 0; i < table->count; ++i) KernelFree(table->entries[i]);
    initDefinitions(table);
}
