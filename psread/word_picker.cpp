// pickWord: the n-th word counts blanks from the start; the last word is whatever follows the last
// blank that is not the text's first character.
#include "psread/word_picker.h"

#include "common/byte_text.h"

namespace {

int32_t copyWord(const char* start, uint32_t length, char* output, uint32_t outputSize) {
    if (length >= outputSize) return kWordTooLong;
    for (uint32_t i = 0; i < length; ++i) output[i] = start[i];
    output[length] = '\0';
    return kWordCopied;
}

int32_t pickLastWord(const char* text, char* output, uint32_t outputSize) {
    const uint32_t length = uint32_t(textLength(text));
    if (length == 0) return kWordCopied;
    // Position 0 never separates: a text whose only blank leads comes back whole.
    uint32_t start = 0;
    for (uint32_t i = length - 1; i >= 1; --i) {
        if (text[i] == ' ') {
            start = i + 1;
            break;
        }
    }
    return copyWord(text + start, length - start, output, outputSize);
}

int32_t pickNumberedWord(const char* text, char* output, uint32_t outputSize, int32_t wordNumber) {
    const char* start = text;
    for (int32_t word = 1; word < wordNumber; ++word) {
        while (*start != '\0' && *start != ' ') ++start;
        if (*start == '\0') return kNoSuchWord;
        ++start;
    }
    // A word exists only where it starts inside the text: a trailing blank makes no empty word.
    if (*start == '\0') return kNoSuchWord;
    return copyWord(start, uint32_t(firstWordLength(start)), output, outputSize);
}

}  // namespace

int32_t pickWord(const char* text, char* output, uint32_t outputSize, int32_t wordNumber) {
    if (wordNumber == kLastWord) return pickLastWord(text, output, outputSize);
    if (wordNumber < 1) return kNoSuchWord;
    return pickNumberedWord(text, output, outputSize, wordNumber);
}
