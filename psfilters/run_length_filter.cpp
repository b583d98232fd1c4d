// RunLengthDecode: a length byte n, then n + 1 bytes as they are (n < 128), or one byte 257 - n times
// (n > 128); 128 is the end.
#include "filter/result_codes.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

// At most one of literalLeft and repeatLeft is non-zero, and when both are zero the next source
// byte is a length. The counts outlive a call, so a run may be split wherever the source's window
// or the reader's buffer ends.
struct RunLengthStage {
    FilterStage base;
    uint32_t literalLeft = 0;  // bytes of a literal run still to copy
    uint32_t repeatLeft = 0;   // copies of a repeated byte still to give, once the byte is read
    // True from the reading of the repeated byte until its last copy is given; while repeatLeft is
    // non-zero and this is false, the next source byte is the one to repeat.
    bool repeatKnown = false;
    uint8_t repeatByte = 0;
};

int32_t readRunLength(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    RunLengthStage* stage = reinterpret_cast<RunLengthStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished) {
        // Copies need no source, so they go out before the peek, and a source that has ended
        // cannot cut a run whose byte is known. With 3 copies left and room for 2, one stays for
        // the next call.
        if (stage->repeatKnown) {
            uint32_t count = stage->repeatLeft < capacity - made ? stage->repeatLeft : capacity - made;
            for (uint32_t i = 0; i < count; ++i) out[made + i] = stage->repeatByte;
            made += count;
            stage->repeatLeft -= count;
            stage->repeatKnown = stage->repeatLeft != 0;
            continue;
        }
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) {
            result = sourceFailure(base->source);
            // A source that ends inside a run has cut it: damage. Between runs it is the end.
            if (result == 0)
                result = stage->literalLeft != 0 || stage->repeatLeft != 0 ? ResultReadError : ResultSuccess;
            base->finished = result == ResultSuccess;
            break;
        }
        uint32_t used = 0;
        while (used < span.size && made < capacity) {
            if (stage->literalLeft != 0) {
                uint32_t count = stage->literalLeft;
                if (count > span.size - used) count = span.size - used;
                if (count > capacity - made) count = capacity - made;
                for (uint32_t i = 0; i < count; ++i) out[made + i] = span.data[used + i];
                made += count;
                used += count;
                stage->literalLeft -= count;
            } else if (stage->repeatLeft != 0) {
                stage->repeatByte = span.data[used++];
                stage->repeatKnown = true;
                // Back to the outer loop, which gives the copies once the byte is consumed below.
                break;
            } else {
                const uint8_t length = span.data[used++];
                if (length < 128) {
                    stage->literalLeft = uint32_t(length) + 1;
                } else if (length > 128) {
                    // 129 gives 128 copies, 255 gives 2.
                    stage->repeatLeft = 257 - uint32_t(length);
                } else {
                    base->finished = true;
                    break;
                }
            }
        }
        // Reached after the end byte as well, so the source is left just behind it.
        consumeSource(base->source, used);
    }
    *produced = made;
    return result;
}

// A read that fills the buffer with the last run stops before the 128 behind it; taking that byte
// here sets finished without another read. Inside a run a 128 would be data, so the source is not
// looked at then.
void settleRunLength(FilterStage* base) {
    RunLengthStage* stage = reinterpret_cast<RunLengthStage*>(base);
    if (stage->literalLeft != 0 || stage->repeatLeft != 0) return;
    const ByteSpan span = peekSource(base->source);
    if (span.size != 0 && span.data[0] == 128) {
        consumeSource(base->source, 1);
        base->finished = true;
    }
}

void releaseRunLength(FilterStage* base) { deleteStageRecord(reinterpret_cast<RunLengthStage*>(base)); }

}  // namespace

int32_t openRunLengthStage(FilterStage** stage) {
    RunLengthStage* made = newStageRecord<RunLengthStage>();
    if (made == nullptr) return ResultNoMemory;
    made->base = {readRunLength, settleRunLength, releaseRunLength, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
