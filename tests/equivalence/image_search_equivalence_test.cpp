// The image search's fast path against its plain, word-by-word path: the same answer, the same call
// record, the same word in hand and the same 5000 buffer bytes, on random statements over random
// tables whose bodies name each other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "psread/definition_table.h"
#include "psread/image_search.h"
#include "psread/reading_limits.h"
#include "tests/support/kernel_checks.h"

namespace {

// Words the search treats apart: the calls, near misses of them, short names that tables define,
// numbers, and words at the edges of the word buffer.
std::string randomWord(std::mt19937& random) {
    static const char* const kWords[] = {"image", "colorimage", "imag", "images", "c", "i", "ia", "ci",  "x",  "xy",
                                         "3",     "false",      "8",    "{",      "}", "[", "]",  "def", "bd", "ix"};
    const uint32_t dice = random() % 100;
    if (dice < 4) return std::string(98 + random() % 4, "icx"[random() % 3]);  // 98 to 101 characters
    if (dice < 8) return "";
    return kWords[random() % (sizeof kWords / sizeof kWords[0])];
}

std::string randomWords(std::mt19937& random, size_t most) {
    std::string text;
    const size_t words = random() % (most + 1);
    for (size_t i = 0; i < words; ++i) {
        if (i > 0 || random() % 8 == 0) text += ' ';
        text += randomWord(random);
    }
    return text;
}

struct Table {
    DefinitionTable table;
    char endWord[kEndWordSize] = {};
    Table() { initDefinitions(&table); }
    ~Table() { releaseDefinitions(&table); }
};

// Definitions «/name body def» of the same words, so that bodies lead on to further bodies, to calls
// and back to themselves.
void fillTable(Table& table, std::mt19937& random) {
    const size_t definitions = random() % 12;
    for (size_t i = 0; i < definitions; ++i) {
        std::string statement = "/" + randomWord(random);
        const std::string body = randomWords(random, 5);
        if (!body.empty()) statement += " " + body;
        statement += " def";
        ASSERT_EQ(storeDefinition(&table.table, statement.c_str(), int32_t(statement.size()), table.endWord), 1);
    }
}

// Searches statement on the plain and the fast path: the same answer, call record, word in hand and
// 5000 buffer bytes. The search goes on from wordInHand, as a former statement's search left it.
void expectSameSearch(const std::string& statement, const Table& table, int32_t operandOffset,
                      const std::string& wordInHand, const std::string& where) {
    std::vector<char> expectedText(kStatementBufferSize, 'P');
    std::copy(statement.begin(), statement.end(), expectedText.begin());
    expectedText[statement.size()] = '\0';
    std::vector<char> text = expectedText;
    ImageCall expectedCall = {7, operandOffset, 3};
    ImageCall call = expectedCall;
    CallWords expectedWords = {};
    std::copy(wordInHand.begin(), wordInHand.end(), expectedWords.word);
    CallWords words = expectedWords;
    const int32_t length = int32_t(statement.size());
    const ImageSearch expected = searchImageCallWith(VectorPath::Scalar, expectedText.data(), length, &table.table,
                                                     &expectedCall, &expectedWords);
    const ImageSearch got = searchImageCallWith(VectorPath::Sse2, text.data(), length, &table.table, &call, &words);
    ASSERT_EQ(int(got), int(expected)) << where;
    ASSERT_EQ(call.components, expectedCall.components) << where;
    ASSERT_EQ(call.operandOffset, expectedCall.operandOffset) << where;
    ASSERT_EQ(call.siteLength, expectedCall.siteLength) << where;
    ASSERT_STREQ(words.word, expectedWords.word) << where;
    ASSERT_EQ(text, expectedText) << where;
}

TEST(ImageSearchEquivalence, SameOnRandomStatements) {
    const KernelSnapshot before;
    std::mt19937 random(41);
    for (int trial = 0; trial < 20000; ++trial) {
        Table table;
        fillTable(table, random);
        const std::string statement = randomWords(random, 40);
        std::string inHand = randomWord(random);
        if (inHand.size() >= kWordBufferSize) inHand = "x";
        expectSameSearch(statement, table, trial % 2, inHand,
                         "trial " + std::to_string(trial) + ": \"" + statement + "\"");
        if (HasFatalFailure()) break;
    }
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks);
}

// Statements that fill the buffer up to its last characters, so that the search's reads near the
// buffer's end are checked too (the buffer is exactly as large as the reader's).
TEST(ImageSearchEquivalence, SameUpToTheBufferEnd) {
    std::mt19937 random(43);
    for (uint32_t length = kStatementBufferSize - 40; length < kStatementBufferSize; ++length) {
        Table table;
        fillTable(table, random);
        std::string statement;
        while (statement.size() < length) statement += randomWord(random) + " ";
        statement.resize(length);
        expectSameSearch(statement, table, 0, "", "length " + std::to_string(length));
        if (HasFatalFailure()) break;
    }
}

}  // namespace
