// ASCII85Decode: groups of five digits '!' to 'u' for four bytes, 'z' for four zeros at a group's start,
// blanks skipped, "~>" the end; a last group of two to four digits gives one byte fewer than its digits.
// A group past 2^32 - 1, a lone last digit, 'z' inside a group or any other byte is damage.
#include "filter/result_codes.h"
#include "psfilters/filter_bytes.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

struct Ascii85Stage {
    FilterStage base;
    uint32_t group = 0;       // the digits of the group so far, as a number
    int32_t digits = 0;       // how many
    bool tilde = false;       // '~' seen, its '>' still to come
    uint8_t pending[4] = {};  // a group's bytes the reader had no room for
    uint32_t pendingStart = 0;
    uint32_t pendingEnd = 0;
};

uint32_t takePending(Ascii85Stage* stage, uint8_t* out, uint32_t capacity) {
    uint32_t made = 0;
    while (stage->pendingStart < stage->pendingEnd && made < capacity)
        out[made++] = stage->pending[stage->pendingStart++];
    return made;
}

// The group's bytes, as many as fit straight into out, the rest kept.
uint32_t emitGroup(Ascii85Stage* stage, uint32_t value, uint32_t bytes, uint8_t* out, uint32_t room) {
    const uint8_t group[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    uint32_t made = 0;
    for (; made < bytes && made < room; ++made) out[made] = group[made];
    stage->pendingStart = 0;
    stage->pendingEnd = 0;
    for (uint32_t i = made; i < bytes; ++i) stage->pending[stage->pendingEnd++] = group[i];
    return made;
}

// The group cut short by the end: padded with 'u', it gives one byte fewer than its digits.
bool finishGroup(Ascii85Stage* stage, uint8_t* out, uint32_t room, uint32_t* made) {
    if (stage->digits == 0) return true;
    if (stage->digits == 1) return false;
    uint64_t value = stage->group;
    for (int32_t i = stage->digits; i < 5; ++i) value = value * 85 + 84;
    if (value > 0xFFFFFFFFu) return false;
    *made += emitGroup(stage, uint32_t(value), uint32_t(stage->digits - 1), out, room);
    stage->digits = 0;
    return true;
}

int32_t readAscii85(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    Ascii85Stage* stage = reinterpret_cast<Ascii85Stage*>(base);
    uint32_t made = takePending(stage, out, capacity);
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished && stage->pendingStart == stage->pendingEnd) {
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) {
            const int32_t failure = sourceFailure(base->source);
            if (failure != 0) {
                result = failure;
                break;
            }
            // The source ended without "~>": what was read is all there is.
            if (stage->tilde || !finishGroup(stage, out + made, capacity - made, &made)) result = ResultReadError;
            base->finished = true;
            break;
        }
        uint32_t used = 0;
        uint32_t group = stage->group;
        int32_t digits = stage->digits;
        // Kept in locals: the stores to out may alias the record, and would make every test reload it.
        bool tilde = stage->tilde;
        const uint8_t* data = span.data;
        while (used < span.size && made < capacity) {
            // The common case first: five digits in a row, at a group's start, with room for their bytes.
            if (digits == 0 && !tilde && span.size - used >= 5 && capacity - made >= 4) {
                const uint32_t d0 = uint32_t(data[used]) - '!', d1 = uint32_t(data[used + 1]) - '!';
                const uint32_t d2 = uint32_t(data[used + 2]) - '!', d3 = uint32_t(data[used + 3]) - '!';
                const uint32_t d4 = uint32_t(data[used + 4]) - '!';
                const uint64_t value = (((uint64_t(d0) * 85 + d1) * 85 + d2) * 85 + d3) * 85 + d4;
                // A group past 2^32 - 1 is left to the byte by byte path, which says where it failed.
                if ((d0 < 85) & (d1 < 85) & (d2 < 85) & (d3 < 85) & (d4 < 85) & (value <= 0xFFFFFFFFu)) {
                    out[made] = uint8_t(value >> 24);
                    out[made + 1] = uint8_t(value >> 16);
                    out[made + 2] = uint8_t(value >> 8);
                    out[made + 3] = uint8_t(value);
                    made += 4;
                    used += 5;
                    continue;
                }
            }
            const uint8_t byte = data[used];
            if (tilde) {
                if (isPostScriptBlank(byte)) {
                    ++used;
                    continue;
                }
                if (byte != '>') {
                    result = ResultReadError;
                    break;
                }
                ++used;
                stage->group = group;
                stage->digits = digits;
                if (!finishGroup(stage, out + made, capacity - made, &made)) result = ResultReadError;
                group = 0;
                digits = 0;
                base->finished = true;
                break;
            }
            const uint32_t digit = uint32_t(byte) - '!';
            if (digit < 85) {
                if (digits == 4) {
                    const uint64_t value = uint64_t(group) * 85 + digit;
                    if (value > 0xFFFFFFFFu) {
                        result = ResultReadError;
                        break;
                    }
                    ++used;
                    digits = 0;
                    group = 0;
                    if (capacity - made < 4) {
                        made += emitGroup(stage, uint32_t(value), 4, out + made, capacity - made);
                        break;
                    }
                    out[made] = uint8_t(value >> 24);
                    out[made + 1] = uint8_t(value >> 16);
                    out[made + 2] = uint8_t(value >> 8);
                    out[made + 3] = uint8_t(value);
                    made += 4;
                } else {
                    ++used;
                    group = group * 85 + digit;
                    ++digits;
                }
            } else if (byte == 'z' && digits == 0) {
                ++used;
                if (capacity - made < 4) {
                    made += emitGroup(stage, 0, 4, out + made, capacity - made);
                    break;
                }
                out[made] = out[made + 1] = out[made + 2] = out[made + 3] = 0;
                made += 4;
            } else if (byte == '~' || isPostScriptBlank(byte)) {
                ++used;
                tilde = byte == '~';
            } else {
                result = ResultReadError;
                break;
            }
        }
        if (!base->finished) {
            stage->group = group;
            stage->digits = digits;
            stage->tilde = tilde;
        }
        consumeSource(base->source, used);
        if (result != ResultSuccess) break;
    }
    *produced = made;
    return result;
}

void settleAscii85(FilterStage* base) {
    Ascii85Stage* stage = reinterpret_cast<Ascii85Stage*>(base);
    if (stage->digits != 0 || stage->pendingStart != stage->pendingEnd) return;
    for (;;) {
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) return;
        uint32_t used = 0;
        while (used < span.size) {
            const uint8_t byte = span.data[used];
            if (isPostScriptBlank(byte) || (byte == '~' && !stage->tilde)) {
                stage->tilde = stage->tilde || byte == '~';
                ++used;
                continue;
            }
            if (byte == '>' && stage->tilde) {
                ++used;
                base->finished = true;
            }
            break;
        }
        consumeSource(base->source, used);
        if (base->finished || used < span.size) return;
    }
}

void releaseAscii85(FilterStage* base) { deleteStageRecord(reinterpret_cast<Ascii85Stage*>(base)); }

}  // namespace

int32_t openAscii85Stage(FilterStage** stage) {
    Ascii85Stage* made = newStageRecord<Ascii85Stage>();
    if (made == nullptr) return ResultNoMemory;
    made->base = {readAscii85, settleAscii85, releaseAscii85, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
