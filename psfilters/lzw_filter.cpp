// LZWDecode: codes of 9 to 12 bits, most significant bit first; 256 clears the table, 257 is the end,
// new entries from 258. EarlyChange 1 (the default, and TIFF's) widens the codes one entry early.
// A code beyond the next free entry, or a first code after a clear that is not a byte, is damage.
//
// Bytes are taken from the source's window as the codes need them and consumed when a read returns,
// so the end code leaves the byte after it unread. A string that fits is written straight into the
// reader's buffer, back to front along its prefixes; one that does not waits in text.
#include "filter/result_codes.h"
#include "psfilters/filter_limits.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstFree = 258;
constexpr int32_t kNoCode = -1;

struct LzwStage {
    FilterStage base;
    uint32_t earlyChange = 1;
    uint32_t bits = 0;  // bits not yet taken, at the low end of bitCount
    uint32_t bitCount = 0;
    uint32_t width = 9;
    uint32_t nextFree = kFirstFree;
    int32_t previous = kNoCode;       // the code before, whose string the next entry extends
    int32_t heldCode = kNoCode;       // a code read ahead by the close's look for the end
    const uint8_t* window = nullptr;  // the source's bytes in use during a read, window[used..] unread
    uint32_t windowSize = 0;
    uint32_t windowUsed = 0;
    uint16_t prefix[kLzwTableSize] = {};
    uint16_t length[kLzwTableSize] = {};
    uint8_t suffix[kLzwTableSize] = {};
    uint8_t first[kLzwTableSize] = {};
    uint8_t text[kLzwTableSize];  // a string with no room in the reader's buffer; text[textStart..] to give
    uint32_t textStart = kLzwTableSize;
};

void resetTable(LzwStage* stage) {
    stage->width = 9;
    stage->nextFree = kFirstFree;
    stage->previous = kNoCode;
}

// Hands the bytes taken from the window back to the source as consumed.
void returnWindow(LzwStage* stage) {
    if (stage->windowUsed != 0) consumeSource(stage->base.source, stage->windowUsed);
    stage->window = nullptr;
    stage->windowSize = stage->windowUsed = 0;
}

// The next code, or kNoCode when the source ended (failure 0) or failed first.
int32_t readCode(LzwStage* stage, int32_t* failure) {
    *failure = 0;
    if (stage->heldCode != kNoCode) {
        const int32_t code = stage->heldCode;
        stage->heldCode = kNoCode;
        return code;
    }
    while (stage->bitCount < stage->width) {
        if (stage->windowUsed == stage->windowSize) {
            returnWindow(stage);
            const ByteSpan span = peekSource(stage->base.source);
            if (span.size == 0) {
                *failure = sourceFailure(stage->base.source);
                return kNoCode;
            }
            stage->window = span.data;
            stage->windowSize = span.size;
        }
        stage->bits = stage->bits << 8 | stage->window[stage->windowUsed++];
        stage->bitCount += 8;
    }
    stage->bitCount -= stage->width;
    const uint32_t code = (stage->bits >> stage->bitCount) & ((1u << stage->width) - 1);
    stage->bits &= (1u << stage->bitCount) - 1;
    return int32_t(code);
}

uint32_t lengthOf(const LzwStage* stage, uint32_t code) { return code < 256 ? 1 : stage->length[code]; }

// Writes the string of code, and then extra when it is not negative, ending just before end.
void spellBackwards(const LzwStage* stage, uint32_t code, int32_t extra, uint8_t* end) {
    if (extra >= 0) *--end = uint8_t(extra);
    while (code >= 256) {
        *--end = stage->suffix[code];
        code = stage->prefix[code];
    }
    *--end = uint8_t(code);
}

// Decodes one code into out (room bytes) or, when it does not fit, into text: ResultSuccess, or
// ResultReadError for a code the table cannot have.
int32_t decodeCode(LzwStage* stage, uint32_t code, uint8_t* out, uint32_t room, uint32_t* made) {
    uint32_t spelled = code;
    int32_t extra = -1;
    uint8_t firstByte = 0;
    if (stage->previous == kNoCode) {
        if (code >= 256) return ResultReadError;
        firstByte = uint8_t(code);
    } else if (code < 256) {
        firstByte = uint8_t(code);
    } else if (code >= kFirstFree && code < stage->nextFree) {
        firstByte = stage->first[code];
    } else if (code == stage->nextFree && code < kLzwTableSize) {
        // The entry the encoder made just before this code: the string before, and its own first byte.
        spelled = uint32_t(stage->previous);
        firstByte = spelled < 256 ? uint8_t(spelled) : stage->first[spelled];
        extra = firstByte;
    } else {
        return ResultReadError;
    }
    const uint32_t length = lengthOf(stage, spelled) + (extra >= 0 ? 1 : 0);
    if (length <= room) {
        spellBackwards(stage, spelled, extra, out + length);
        *made = length;
    } else {
        spellBackwards(stage, spelled, extra, stage->text + kLzwTableSize);
        stage->textStart = kLzwTableSize - length;
        *made = 0;
    }
    if (stage->previous != kNoCode && stage->nextFree < kLzwTableSize) {
        const uint32_t previous = uint32_t(stage->previous);
        const uint32_t entry = stage->nextFree++;
        stage->prefix[entry] = uint16_t(previous);
        stage->suffix[entry] = firstByte;
        stage->first[entry] = previous < 256 ? uint8_t(previous) : stage->first[previous];
        stage->length[entry] = uint16_t(lengthOf(stage, previous) + 1);
        if (stage->nextFree + stage->earlyChange >= (1u << stage->width) && stage->width < 12) ++stage->width;
    }
    stage->previous = int32_t(code);
    return ResultSuccess;
}

int32_t readLzw(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    LzwStage* stage = reinterpret_cast<LzwStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity) {
        if (stage->textStart < kLzwTableSize) {
            uint32_t count = kLzwTableSize - stage->textStart;
            if (count > capacity - made) count = capacity - made;
            for (uint32_t i = 0; i < count; ++i) out[made + i] = stage->text[stage->textStart + i];
            made += count;
            stage->textStart += count;
            continue;
        }
        if (base->finished) break;
        int32_t failure = 0;
        const int32_t code = readCode(stage, &failure);
        if (code == kNoCode) {
            // A source that ends without the end code ends the data there, as an interpreter's does.
            result = failure != 0 ? failure : ResultSuccess;
            base->finished = failure == 0;
            break;
        }
        if (code == int32_t(kClearCode)) {
            resetTable(stage);
        } else if (code == int32_t(kEndCode)) {
            base->finished = true;
        } else {
            uint32_t written = 0;
            result = decodeCode(stage, uint32_t(code), out + made, capacity - made, &written);
            made += written;
            if (result != ResultSuccess) break;
        }
    }
    returnWindow(stage);
    *produced = made;
    return result;
}

void settleLzw(FilterStage* base) {
    LzwStage* stage = reinterpret_cast<LzwStage*>(base);
    if (stage->textStart < kLzwTableSize || stage->heldCode != kNoCode) return;
    int32_t failure = 0;
    const int32_t code = readCode(stage, &failure);
    returnWindow(stage);
    if (code == int32_t(kEndCode)) {
        base->finished = true;
    } else {
        stage->heldCode = code;
    }
}

void releaseLzw(FilterStage* base) { deleteStageRecord(reinterpret_cast<LzwStage*>(base)); }

}  // namespace

int32_t openLzwStage(const FilterParams& params, FilterStage** stage) {
    if (params.earlyChange != 0 && params.earlyChange != 1) return ResultBadFormat;
    LzwStage* made = newStageRecord<LzwStage>();
    if (made == nullptr) return ResultNoMemory;
    made->earlyChange = uint32_t(params.earlyChange);
    made->base = {readLzw, settleLzw, releaseLzw, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
