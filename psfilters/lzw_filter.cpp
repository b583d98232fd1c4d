// LZWDecode: codes of 9 to 12 bits, most significant bit first; 256 clears the table, 257 is the end,
// new entries from 258. EarlyChange 1 (the default, and TIFF's) widens the codes one entry early.
// A code beyond the next free entry, or a first code after a clear that is not a byte, is damage.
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
    uint32_t bits = 0;       // bits not yet taken, at the low end of bitCount
    uint32_t bitCount = 0;
    uint32_t width = 9;
    uint32_t nextFree = kFirstFree;
    int32_t previous = kNoCode;  // the code before, whose string the next entry extends
    int32_t heldCode = kNoCode;  // a code read ahead by the close's look for the end
    uint16_t prefix[kLzwTableSize] = {};
    uint8_t suffix[kLzwTableSize] = {};
    uint8_t first[kLzwTableSize] = {};
    uint8_t text[kLzwTableSize];  // the current code's string, at its end; text[textStart..] still to give
    uint32_t textStart = kLzwTableSize;
};

void resetTable(LzwStage* stage) {
    stage->width = 9;
    stage->nextFree = kFirstFree;
    stage->previous = kNoCode;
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
        const ByteSpan span = peekSource(stage->base.source);
        if (span.size == 0) {
            *failure = sourceFailure(stage->base.source);
            return kNoCode;
        }
        stage->bits = stage->bits << 8 | span.data[0];
        stage->bitCount += 8;
        consumeSource(stage->base.source, 1);
    }
    stage->bitCount -= stage->width;
    const uint32_t code = (stage->bits >> stage->bitCount) & ((1u << stage->width) - 1);
    stage->bits &= (1u << stage->bitCount) - 1;
    return int32_t(code);
}

// Writes the string of code (with extra appended when it is the entry not yet made) at text's end.
void spell(LzwStage* stage, uint32_t code, int32_t extra) {
    uint32_t at = kLzwTableSize;
    if (extra >= 0) stage->text[--at] = uint8_t(extra);
    for (;;) {
        stage->text[--at] = code < 256 ? uint8_t(code) : stage->suffix[code];
        if (code < 256) break;
        code = stage->prefix[code];
    }
    stage->textStart = at;
}

// Decodes one code into text: ResultSuccess, or ResultReadError for a code the table cannot have.
int32_t decodeCode(LzwStage* stage, uint32_t code) {
    if (stage->previous == kNoCode) {
        if (code >= 256) return ResultReadError;
        spell(stage, code, -1);
        stage->previous = int32_t(code);
        return ResultSuccess;
    }
    const uint32_t previous = uint32_t(stage->previous);
    uint8_t firstByte = 0;
    if (code < 256) {
        spell(stage, code, -1);
        firstByte = uint8_t(code);
    } else if (code >= kFirstFree && code < stage->nextFree) {
        spell(stage, code, -1);
        firstByte = stage->first[code];
    } else if (code == stage->nextFree && code < kLzwTableSize) {
        // The entry the encoder made just before this code: the string before, and its own first byte.
        firstByte = previous < 256 ? uint8_t(previous) : stage->first[previous];
        spell(stage, previous, firstByte);
    } else {
        return ResultReadError;
    }
    if (stage->nextFree < kLzwTableSize) {
        const uint32_t entry = stage->nextFree++;
        stage->prefix[entry] = uint16_t(previous);
        stage->suffix[entry] = firstByte;
        stage->first[entry] = previous < 256 ? uint8_t(previous) : stage->first[previous];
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
            result = decodeCode(stage, uint32_t(code));
            if (result != ResultSuccess) break;
        }
    }
    *produced = made;
    return result;
}

void settleLzw(FilterStage* base) {
    LzwStage* stage = reinterpret_cast<LzwStage*>(base);
    if (stage->textStart < kLzwTableSize || stage->heldCode != kNoCode) return;
    int32_t failure = 0;
    const int32_t code = readCode(stage, &failure);
    if (code == int32_t(kEndCode)) {
        base->finished = true;
    } else {
        stage->heldCode = code;
    }
}

void releaseLzw(FilterStage* base) {
    deleteStageRecord(reinterpret_cast<LzwStage*>(base));
}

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
