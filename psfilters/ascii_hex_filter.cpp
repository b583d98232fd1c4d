// ASCIIHexDecode: pairs of hexadecimal digits, blanks skipped, '>' the end. An odd last digit counts as
// followed by 0. Any other byte is damage.
#include "filter/result_codes.h"
#include "psfilters/filter_bytes.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

// Digit values take 0 to 15, so these start at 16 and one comparison tells a digit from the rest.
enum : uint8_t { kBlank = 16, kEnd = 17, kDamage = 18 };

// Built at compile time, one entry for each byte value. Blank or damage is written first, and the
// digits and '>' then overwrite their own entries.
struct DigitTable {
    uint8_t classOf[256];
    constexpr DigitTable() : classOf() {
        for (int i = 0; i < 256; ++i) {
            classOf[i] = isPostScriptBlank(uint8_t(i)) ? kBlank : kDamage;
            if (i >= '0' && i <= '9') classOf[i] = uint8_t(i - '0');
            if (i >= 'A' && i <= 'F') classOf[i] = uint8_t(i - 'A' + 10);
            if (i >= 'a' && i <= 'f') classOf[i] = uint8_t(i - 'a' + 10);
        }
        classOf[uint8_t('>')] = kEnd;
    }
};
constexpr DigitTable kDigits;

struct AsciiHexStage {
    FilterStage base;
    // -1 means none is held, since 0 is a digit too. It lasts between reads, so a pair may be
    // split across two source spans or two calls.
    int32_t highDigit = -1;  // the first digit of a pair whose second is still to come
};

int32_t readAsciiHex(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    AsciiHexStage* stage = reinterpret_cast<AsciiHexStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished) {
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) {
            const int32_t failure = sourceFailure(base->source);
            if (failure != 0) {
                result = failure;
                break;
            }
            // Data that end without '>' count as a normal end, not as damage.
            base->finished = true;
            break;
        }
        uint32_t used = 0;
        int32_t high = stage->highDigit;
        while (used < span.size && made < capacity) {
            const uint8_t value = kDigits.classOf[span.data[used]];
            if (value < 16) {
                ++used;
                if (high < 0) {
                    high = value;
                } else {
                    // '4' then '1' gives 4 << 4 | 1 = 0x41.
                    out[made++] = uint8_t(high << 4 | value);
                    high = -1;
                }
            } else if (value == kBlank) {
                ++used;
            } else if (value == kEnd) {
                ++used;
                base->finished = true;
                break;
            } else {
                // The bad byte is not counted in used, so it stays unread in the source; bytes
                // decoded before it are still reported through produced.
                result = ResultReadError;
                break;
            }
        }
        stage->highDigit = high;
        consumeSource(base->source, used);
        if (result != ResultSuccess) break;
    }
    // The end, by its marker or the source's: a digit without its pair is followed by 0.
    if (base->finished && stage->highDigit >= 0 && made < capacity) {
        // '7' then '>' gives 0x70.
        out[made++] = uint8_t(stage->highDigit << 4);
        stage->highDigit = -1;
    }
    *produced = made;
    return result;
}

// Takes blanks and a '>' that follow the last whole pair, so the next reader starts after the
// marker. A held digit still owes a byte, so then nothing is taken.
void settleAsciiHex(FilterStage* base) {
    AsciiHexStage* stage = reinterpret_cast<AsciiHexStage*>(base);
    if (stage->highDigit >= 0) return;
    for (;;) {
        const ByteSpan span = peekSource(base->source);
        uint32_t used = 0;
        while (used < span.size && isPostScriptBlank(span.data[used])) ++used;
        const bool marker = used < span.size && span.data[used] == '>';
        consumeSource(base->source, used + (marker ? 1 : 0));
        if (marker) base->finished = true;
        // Only a span made up wholly of blanks leads to another look; any other byte stays unread.
        if (used < span.size || span.size == 0) return;
    }
}

// The cast back to the whole record relies on base being its first member.
void releaseAsciiHex(FilterStage* base) { deleteStageRecord(reinterpret_cast<AsciiHexStage*>(base)); }

}  // namespace

// On ResultNoMemory, *stage is left as it was.
int32_t openAsciiHexStage(FilterStage** stage) {
    AsciiHexStage* made = newStageRecord<AsciiHexStage>();
    if (made == nullptr) return ResultNoMemory;
    made->base = {readAsciiHex, settleAsciiHex, releaseAsciiHex, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
