// pickWord by word number: first, n-th, last, missing, and words that do not fit the output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "psread/word_picker.h"

namespace {

constexpr const char* kUntouched = "<untouched>";

struct WordCase {
    const char* text;
    int32_t wordNumber;
    int32_t result;
    const char* word;  // kUntouched when the output must stay as it was
};

const WordCase kWordCases[] = {
    {"abc def ghi", -1, 1, "ghi"},
    {"abc def ghi", 1, 1, "abc"},
    {"abc def ghi", 2, 1, "def"},
    {"abc def ghi", 3, 1, "ghi"},
    {"abc def ghi", 4, -1, kUntouched},
    {"abc", -1, 1, "abc"},
    {"abc", 1, 1, "abc"},
    {"abc", 2, -1, kUntouched},
    {"", -1, 1, kUntouched},
    {"", 1, -1, kUntouched},
    {"", 3, -1, kUntouched},
    {" abc", -1, 1, " abc"},
    {" abc", 1, 1, ""},
    {" abc", 2, 1, "abc"},
    {" abc", 3, -1, kUntouched},
    {"abc ", -1, 1, ""},
    {"abc ", 1, 1, "abc"},
    {"abc ", 2, -1, kUntouched},
    {"a  b", -1, 1, "b"},
    {"a  b", 1, 1, "a"},
    {"a  b", 2, 1, ""},
    {"a  b", 3, 1, "b"},
    {"a\tb c", 1, 1, "a\tb"},
    {"abc", 0, -1, kUntouched},
    {"abc", -2, -1, kUntouched},
    // Blanks at either end: the last-word search never takes position 0, and a word exists only where it
    // starts inside the text.
    {" ", kLastWord, 1, " "},
    {" ", 1, 1, ""},
    {" ", 2, -1, kUntouched},
    {"  abc", kLastWord, 1, "abc"},
    {"  abc", 2, 1, ""},
    {"  abc", 3, 1, "abc"},
    {"ab  ", kLastWord, 1, ""},
    {"ab  ", 2, 1, ""},
    {"ab  ", 3, -1, kUntouched},
};

TEST(WordPicker, PicksEachCase) {
    for (const WordCase& c : kWordCases) {
        char output[100];
        std::strcpy(output, kUntouched);
        EXPECT_EQ(pickWord(c.text, output, sizeof output, c.wordNumber), c.result)
            << "«" << c.text << "» word " << c.wordNumber;
        EXPECT_STREQ(output, c.word) << "«" << c.text << "» word " << c.wordNumber;
    }
}

// A word and its zero must fit: 99 characters do, 100 are refused and nothing is written.
TEST(WordPicker, RefusesWordsLongerThanTheOutput) {
    const std::string fits(99, 'w');
    const std::string tooLong(100, 'w');
    const std::string text = fits + " " + tooLong;
    char output[101];
    std::memset(output, 'x', sizeof output);
    output[100] = '\0';
    EXPECT_EQ(pickWord(text.c_str(), output, 100, 1), kWordCopied);
    EXPECT_EQ(std::string(output), fits);
    std::strcpy(output, kUntouched);
    EXPECT_EQ(pickWord(text.c_str(), output, 100, 2), kWordTooLong);
    EXPECT_EQ(pickWord(text.c_str(), output, 100, kLastWord), kWordTooLong);
    EXPECT_STREQ(output, kUntouched);
}

}  // namespace
