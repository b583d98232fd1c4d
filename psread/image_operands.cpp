// Operand words: numbers with matrix brackets, names followed through the table, and the matrix
// elements that stand in for a zero width or height.
#include "psread/image_operands.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "psread/reading_limits.h"
#include "psread/word_picker.h"

namespace {

constexpr int32_t kNoAlternative = 0;
constexpr int32_t kNameValue = -1;
constexpr int32_t kOutOfRange = -2;

// The word's number: digits with "[" and "]" skipped anywhere, so «[100» and «50]» count. Any other
// character makes a name; digits beyond the signed 32-bit range make no usable number.
int32_t wordValue(const char* word) {
    int64_t value = 0;
    bool tooLarge = false;
    for (const char* c = word; *c != '\0'; ++c) {
        if (*c == '[' || *c == ']') continue;
        if (*c < '0' || *c > '9') return kNameValue;
        value = value * 10 + (*c - '0');
        if (value > INT32_MAX) {
            tooLarge = true;
            value = INT32_MAX;
        }
    }
    return tooLarge ? kOutOfRange : int32_t(value);
}

struct OperandWords {
    int32_t wordNumber;
    int32_t alternativeWordNumber;  // for a zero; kNoAlternative: a zero is looked up as a name
};

// 0 or a positive value into *value; 0 also for a word too long for the word buffer, a name no entry
// defines, or a chain of names that comes back on itself. A word the text does not hold leaves the
// word in hand, which is evaluated in its place.
int32_t resolveOperand(const char* text, const DefinitionTable* table, OperandWords words, CallWords* inHand,
                       int32_t* value) {
    char* word = inHand->word;
    if (pickWord(text, word, kWordBufferSize, words.wordNumber) == kWordTooLong) return ResultNotRecognized;
    bool alternativeTaken = false;
    // A chain that meets an entry a second time repeats itself from there on.
    int32_t lookups = 0;
    for (;;) {
        const int32_t number = wordValue(word);
        if (number > 0) {
            *value = number;
            return ResultSuccess;
        }
        if (number == kOutOfRange) return ResultNotRecognized;
        if (number == 0 && words.alternativeWordNumber != kNoAlternative) {
            // A zero there as well would send the evaluation back to the same word.
            if (alternativeTaken) return ResultNotRecognized;
            alternativeTaken = true;
            if (pickWord(text, word, kWordBufferSize, words.alternativeWordNumber) == kWordTooLong)
                return ResultNotRecognized;
            continue;
        }
        const int32_t found = lookUpName(table, word, inHand->name);
        if (found < 0 || lookups == table->count) return ResultNotRecognized;
        ++lookups;
        // An entry without a body leaves the name in hand, which the bound above ends.
        if (pickWord(table->entries[found], word, kWordBufferSize, 2) == kWordTooLong) return ResultNotRecognized;
    }
}

}  // namespace

int32_t resolveImageOperands(const char* text, const DefinitionTable* table, const ImageCall* call, CallWords* words,
                             FltFileInfo* info) {
    // «gsave» in front of the operands, counted by its first five characters alone.
    const int32_t offset = call->operandOffset + (textStartsWith(text, "gsave") ? 1 : 0);
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerSample = 0;
    // In «w h bits [a b c d tx ty] proc image» the matrix's first and last elements stand at 4 and 9.
    if (resolveOperand(text, table, {offset + 1, offset + 4}, words, &width) != ResultSuccess)
        return ResultNotRecognized;
    info->width = width;
    if (resolveOperand(text, table, {offset + 2, offset + 9}, words, &height) != ResultSuccess)
        return ResultNotRecognized;
    info->height = height;
    if (resolveOperand(text, table, {offset + 3, kNoAlternative}, words, &bitsPerSample) != ResultSuccess)
        return ResultNotRecognized;

    // Only 8-bit samples combine into wider pixels; 1- and 4-bit colour images keep their sample size.
    const int32_t bitsPerPixel = bitsPerSample == 8 ? bitsPerSample * call->components : bitsPerSample;
    info->bitsPerPixel = bitsPerPixel;
    info->format = FormatEpsRaster;
    // Whole rows of 32-bit words, in the unsigned 32-bit arithmetic hosts expect of this field.
    const uint32_t rowWords = (uint32_t(width) * uint32_t(bitsPerPixel) + 31u) / 32u;
    info->imageSize = rowWords * 4u * uint32_t(height);
    copyText(info->compression, "None");
    return ResultSuccess;
}
