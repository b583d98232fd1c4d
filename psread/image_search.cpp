// The image search: the last word decides, a procedure name replaces the text by its body, any other
// word is cut off. The plain path, what both paths do with the word in hand, and the choice of path;
// the SSE2 path is in image_search_sse2.cpp.
#include "psread/image_search.h"

#include "common/byte_text.h"
#include "psread/image_search_paths.h"
#include "psread/reading_limits.h"
#include "psread/statement_paths.h"
#include "psread/word_picker.h"

namespace {

// «... false 3 colorimage»: the count stands 12 characters before the end.
constexpr int32_t kColorImageCountDistance = 12;

// Replaces text by the body of entry and puts the word to go on with into word; true when that word is
// "image", the sign of a body that carries the call with its operands in front of the width.
bool enterBody(char* text, const char* entry, char* word) {
    copyText(text, definitionBody(entry));
    const int32_t third = pickWord(text, word, kWordBufferSize, 3);
    if (third != kNoSuchWord) return third == kWordCopied && textEquals(word, "image");
    const int32_t second = pickWord(text, word, kWordBufferSize, 2);
    if (second != kNoSuchWord) {
        int32_t blank = 0;
        while (text[blank] != ' ') ++blank;
        copyText(text, text + blank + 1);
        text[firstWordLength(text)] = '\0';
        return second == kWordCopied && textEquals(word, "image");
    }
    // A one-word body: the word in hand stays the name that was looked up.
    return false;
}

}  // namespace

// Where the last word of text (of length length) begins: after the last blank at position 1 or later,
// the rules of pickWord's last word; 0 when there is no such blank.
int32_t lastWordStart(const char* text, int32_t length) {
    for (int32_t i = length - 1; i >= 1; --i) {
        if (text[i] == ' ') return i + 1;
    }
    return 0;
}

WordVerdict examineWordInHand(char* text, int32_t length, const DefinitionTable* table, ImageCall* call, char* word,
                              char* name, int32_t* bodiesEntered) {
    if (textEquals(word, "image")) {
        call->components = 1;
        return WordVerdict::Found;
    }
    if (textEquals(word, "colorimage")) {
        if (length < kColorImageCountDistance) return WordVerdict::Failed;
        call->components = int32_t(uint8_t(text[length - kColorImageCountDistance])) - '0';
        return WordVerdict::Found;
    }
    const int32_t found = name != nullptr ? lookUpName(table, word, name) : findDefinition(table, word);
    if (found < 0) return WordVerdict::Passed;
    // Entering the same body twice would repeat the same steps for ever, so a search that enters more
    // bodies than there are entries has met a procedure that names itself.
    if (*bodiesEntered == table->count) return WordVerdict::Failed;
    if (*bodiesEntered == 0) call->siteLength = length;
    ++*bodiesEntered;
    if (enterBody(text, table->entries[found], word)) call->operandOffset = 1;
    return WordVerdict::EnteredBody;
}

// The plain search, as the rules read: after every cut the last word is taken out with pickWord, and
// compared and looked up in full whenever it fits the word buffer.
ImageSearch searchWordByWord(char* text, const DefinitionTable* table, ImageCall* call, CallWords* words) {
    char* word = words->word;
    int32_t bodiesEntered = 0;
    for (;;) {
        const bool fits = pickWord(text, word, kWordBufferSize, kLastWord) == kWordCopied;
        const int32_t length = textLength(text);
        if (fits) {
            const WordVerdict verdict = examineWordInHand(text, length, table, call, word, words->name, &bodiesEntered);
            if (verdict == WordVerdict::Found) return ImageSearch::Found;
            if (verdict == WordVerdict::Failed) return ImageSearch::Failed;
            if (verdict == WordVerdict::EnteredBody) continue;
        }
        // Cutting the last word and the blank in front of it; a single word is the end of the text.
        const int32_t start = lastWordStart(text, length);
        if (start == 0) return ImageSearch::UsedUp;
        text[start - 1] = '\0';
    }
}

void takeWordOfPassedLine(char* word, const char* text, int32_t length) {
#if ZP_HAVE_SSE2_PATHS
    if (takeShortWordSse2(word, text, length)) return;
#endif
    for (int32_t i = 0; i < length; ++i) word[i] = text[i];
    word[length] = '\0';
}

ImageSearch searchImageCallWith(VectorPath path, char* text, int32_t length, const DefinitionTable* table,
                                ImageCall* call, CallWords* words) {
    call->siteLength = 0;
#if ZP_HAVE_SSE2_PATHS
    // A table with a leading empty entry is searched on the plain path, as its lookups must see the
    // name buffer.
    if (readerPathFor(path) == VectorPath::Sse2 && table->leadingEmpty < 0) {
        return searchCuttingSse2(text, length, table, call, words->word);
    }
#endif
    (void)path;
    (void)length;
    return searchWordByWord(text, table, call, words);
}

ImageSearch searchImageCall(char* text, int32_t length, const DefinitionTable* table, ImageCall* call,
                            CallWords* words) {
    return searchImageCallWith(widestVectorPath(), text, length, table, call, words);
}
