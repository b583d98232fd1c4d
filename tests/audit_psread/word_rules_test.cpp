// pickWord on texts made of blanks at either end: the last-word search never takes position 0, and a
// word exists only where it starts inside the text.
#include <gtest/gtest.h>

#include <cstring>

#include "psread/word_picker.h"

namespace {

constexpr const char* kUntouched = "<untouched>";

const struct {
    const char* text;
    int32_t wordNumber;
    int32_t result;
    const char* word;  // kUntouched: the output stays as it was
} kBlankCases[] = {
    {" ", kLastWord, 1, " "},   {" ", 1, 1, ""},           {" ", 2, -1, kUntouched},
    {"  abc", kLastWord, 1, "abc"}, {"  abc", 2, 1, ""},   {"  abc", 3, 1, "abc"},
    {"ab  ", kLastWord, 1, ""}, {"ab  ", 2, 1, ""},        {"ab  ", 3, -1, kUntouched},
};

TEST(AuditWordPicker, TreatsBlanksAtTheEndsByTheirPositions) {
    for (const auto& c : kBlankCases) {
        char output[100];
        std::strcpy(output, kUntouched);
        EXPECT_EQ(pickWord(c.text, output, sizeof output, c.wordNumber), c.result)
            << "«" << c.text << "» word " << c.wordNumber;
        EXPECT_STREQ(output, c.word) << "«" << c.text << "» word " << c.wordNumber;
    }
}

}  // namespace
