// The reference image search: the last word is taken out with pickWord after every cut, each word is
// compared and looked up in full.
#include "tests/perf/image_search_reference.h"

#include "common/byte_text.h"
#include "psread/reading_limits.h"
#include "psread/word_picker.h"

namespace {

// The search works backwards from the end of text: image or colorimage ends it, a defined word has
// its body copied over text, and another word is cut off at the last blank. Entering a body keeps
// it whole when it has a third word and reduces it to the second word when it has just two. Text
// is the working buffer, so its content is lost and it needs room for a body.
bool enterBodyByWords(char* text, const char* entry, char* word) {
    copyText(text, definitionBody(entry));
    const int32_t third = pickWord(text, word, kWordBufferSize, 3);
    if (third != kNoSuchWord) return third == kWordCopied && textEquals(word, "image");
    const int32_t second = pickWord(text, word, kWordBufferSize, 2);
    if (second != kNoSuchWord) {
        int32_t blank = 0;
        while (text[blank] != ' ') ++blank;
        copyText(text, text + blank + 1);
        int32_t end = 0;
        while (text[end] != '\0' && text[end] != ' ') ++end;
        text[end] = '\0';
        return second == kWordCopied && textEquals(word, "image");
    }
    return false;
}

}  // namespace

ImageSearch searchImageCallByWords(char* text, const DefinitionTable* table, ImageCall* call) {
    char word[kWordBufferSize] = {};
    int32_t bodiesEntered = 0;
    for (;;) {
        const bool fits = pickWord(text, word, kWordBufferSize, kLastWord) == kWordCopied;
        if (fits && textEquals(word, "image")) {
            call->components = 1;
            return ImageSearch::Found;
        }
        const int32_t length = textLength(text);
        if (fits && textEquals(word, "colorimage")) {
            if (length < 12) return ImageSearch::Failed;
            // The word takes 10 characters and a blank one, so the digit stands 12 from the end:
            // "3 colorimage" has length 12 and gives text[0], 3.
            call->components = int32_t(uint8_t(text[length - 12])) - '0';
            return ImageSearch::Found;
        }
        const int32_t found = fits ? findDefinition(table, word) : -1;
        if (found >= 0) {
            // A definition that leads back to itself would loop forever; with two definitions, a
            // third entry fails.
            if (bodiesEntered == table->count) return ImageSearch::Failed;
            ++bodiesEntered;
            if (enterBodyByWords(text, table->entries[found], word)) call->operandOffset = 1;
            continue;
        }
        int32_t blank = -1;
        for (int32_t i = length - 1; i >= 1; --i) {
            if (text[i] == ' ') {
                blank = i;
                break;
            }
        }
        if (blank < 0) return ImageSearch::UsedUp;
        text[blank] = '\0';
    }
}
