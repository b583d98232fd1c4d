// Lookups through the definition table's name index against a scan of the entries in file order, the
// way the table was first searched: random tables with repeated, empty, long and abbreviated names, and
// entries without a name, compared against the name buffer as the lookups before left it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/byte_text.h"
#include "psread/definition_table.h"
#include "psread/word_picker.h"
#include "tests/support/kernel_checks.h"

namespace {

int32_t findByScan(const DefinitionTable& table, const char* word) {
    char name[kWordBufferSize];
    for (int32_t i = 0; i < table.count; ++i) {
        // An entry whose name does not fit the name buffer is never matched.
        if (pickWord(table.entries[i], name, sizeof name, 1) != kWordCopied) continue;
        if (textEquals(name, word)) return i;
    }
    return -1;
}

// The scan with the name buffer kept from one lookup to the next, as identification looks names up:
// an entry without a name is compared against what the buffer held.
int32_t findByScanWithName(const DefinitionTable& table, const char* word, char* name) {
    for (int32_t i = 0; i < table.count; ++i) {
        if (pickWord(table.entries[i], name, kWordBufferSize, 1) == kWordTooLong) continue;
        if (textEquals(name, word)) return i;
    }
    return -1;
}

// Names from a small alphabet, so that repeats and near misses are common, and a few at the edges of
// the name buffer.
std::string randomName(std::mt19937& random) {
    const uint32_t dice = random() % 100;
    if (dice < 3) return std::string(98 + random() % 4, 'n');  // 98 to 101 characters
    if (dice < 5) return "";
    std::string name;
    const size_t length = 1 + random() % 3;
    for (size_t i = 0; i < length; ++i) name += "abAB1_"[random() % 6];
    return name;
}

struct Table {
    DefinitionTable table;
    Table() { initDefinitions(&table); }
    ~Table() { releaseDefinitions(&table); }
};

TEST(DefinitionIndex, FindsWhatTheScanInFileOrderFinds) {
    const KernelSnapshot before;
    std::mt19937 random(3);
    for (int trial = 0; trial < 40; ++trial) {
        Table table;
        char endWord[kEndWordSize] = {};
        // Some tables run past the last slot, so that the dropped definitions are never found.
        const int definitions = trial % 4 == 0 ? 520 + int(random() % 80) : int(random() % 60);
        // Some tables begin with entries without a name, «/def» and «/xdef», or a name too long to take.
        if (trial % 3 == 1) {
            const std::string longName = "/" + std::string(110, 'n') + " 1 def";
            for (const std::string& text : {std::string("/def"), longName, std::string("/xdef")}) {
                ASSERT_EQ(storeDefinition(&table.table, text.c_str(), int32_t(text.size()), endWord), 1);
            }
        }
        for (int i = 0; i < definitions; ++i) {
            const std::string name = randomName(random);
            const uint32_t form = random() % 4;
            // «/name 5 def», «/name def» (an entry with no body), «/name {bind def} bind def» (an
            // abbreviation, which rewrites the entry), « /name 5 def» (a name made empty by a blank).
            const std::string text = form == 0   ? "/" + name + " def"
                                     : form == 1 ? "/" + name + " {bind def} bind def"
                                     : form == 2 ? "/ " + name + " 5 def"
                                                 : "/" + name + " " + std::to_string(i) + " def";
            ASSERT_EQ(storeDefinition(&table.table, text.c_str(), int32_t(text.size()), endWord), 1);
        }
        char name[kWordBufferSize] = {};
        char scanName[kWordBufferSize] = {};
        for (int lookup = 0; lookup < 300; ++lookup) {
            std::string word = lookup % 50 == 0 ? std::string("a b") : randomName(random);
            ASSERT_EQ(findDefinition(&table.table, word.c_str()), findByScan(table.table, word.c_str()))
                << "trial " << trial << ", word \"" << word << "\"";
            // Words as the search and the operands take them, which fit the word buffer.
            if (word.size() >= kWordBufferSize) word = "a";
            ASSERT_EQ(lookUpName(&table.table, word.c_str(), name),
                      findByScanWithName(table.table, word.c_str(), scanName))
                << "trial " << trial << ", word \"" << word << "\", name \"" << scanName << "\"";
        }
    }
    expectNothingHeld(before);
}

}  // namespace
