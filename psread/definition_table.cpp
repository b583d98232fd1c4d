// The definition table: storing entries, the abbreviation rewrite, lookups by name.
#include "psread/definition_table.h"

#include "filter/byte_text.h"
#include "kernel/kernel_services.h"
#include "psread/word_picker.h"

namespace {

// The text cut off a definition: its blank and "def".
constexpr int32_t kDefinitionTailLength = 4;
// "bind def" or "load def", which must be followed by at least two more characters.
constexpr int32_t kAbbreviationLength = 8;
constexpr int32_t kAbbreviationMinimumCut = 10;

int32_t nameLength(const char* entry) {
    int32_t length = 0;
    while (entry[length] != '\0' && entry[length] != ' ') ++length;
    return length;
}

bool isAbbreviationAt(const char* text) {
    return bytesEqual(text, "bind def", kAbbreviationLength) || bytesEqual(text, "load def", kAbbreviationLength);
}

// «bd bind def ...» becomes «bd def». The match lies behind the name's end, so the shorter text always
// fits the entry.
void applyAbbreviation(char* entry, char* endWord) {
    const int32_t length = nameLength(entry);
    const char tail[] = " def";
    for (int32_t i = 0; i <= 4; ++i) entry[length + i] = tail[i];
    // A name too long for the end word sets none: it could never be matched in full.
    if (uint32_t(length) >= kEndWordSize) return;
    for (int32_t i = 0; i < length; ++i) endWord[i] = entry[i];
    endWord[length] = '\0';
}

}  // namespace

int32_t storeDefinition(DefinitionTable* table, const char* text, int32_t length, char* endWord) {
    const int32_t cutLength = length - kDefinitionTailLength;
    // Beyond the last slot, and for «/def» or «/xdef», there is nothing to keep.
    if (table->count >= kMaxDefinitions || cutLength <= 1) return 1;
    char* entry = static_cast<char*>(KernelAlloc(uint32_t(cutLength)));
    if (entry == nullptr) return -1;
    for (int32_t i = 1; i < cutLength; ++i) entry[i - 1] = text[i];
    entry[cutLength - 1] = '\0';
    table->entries[table->count++] = entry;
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
    char name[kWordBufferSize];
    for (int32_t i = 0; i < table->count; ++i) {
        // An entry whose name does not fit the name buffer is never matched.
        if (pickWord(table->entries[i], name, sizeof name, 1) != kWordCopied) continue;
        if (textEquals(name, word)) return i;
    }
    return -1;
}

const char* definitionBody(const char* entry) {
    const int32_t length = nameLength(entry);
    return entry[length] == ' ' ? entry + length + 1 : entry + length;
}

void releaseDefinitions(DefinitionTable* table) {
    for (int32_t i = 0; i < table->count; ++i) KernelFree(table->entries[i]);
    table->count = 0;
}
