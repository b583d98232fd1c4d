// The image search: the last word decides, a procedure name replaces the text by its body, any other
// word is cut off. The plain path, what both paths do with the word in hand, and the choice of path;
// the SSE2 path is in image_search_sse2.cpp.
#include "psread/image_search.h"

#include "common/byte_text.h"
#include "psread/image_search_paths.h"
#include "psread/reading_limits.h"
#include "psread/statement_paths.h"
#include "psread/word_picker.h"

bool enterProcedureBody(char* text, const char* entry, char* word) {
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
