// The source under one filter: the chain's input, or the window the filter before it fills on demand.
#include "psfilters/filter_stage.h"

#include "filter/result_codes.h"
#include "psfilters/filter_limits.h"

ByteSpan peekSource(StageSource* source) {
    if (source->input != nullptr) {
        ByteSpan span = peekInput(source->input);
        if (span.size == 0 && source->input->failure != 0) source->failure = source->input->failure;
        return span;
    }
    // The filter before is asked only once the window is used up, since its read writes over the
    // buffer from the start, and not again after an end or a failure.
    if (source->start == source->end && !source->ended && source->failure == 0) {
        ChainTraffic* traffic = source->traffic;
        // A chain that moves many bytes between its filters but delivers few is stopped here,
        // before the next read.
        if (traffic->moved > kLinkTrafficSlack + kLinkTrafficPerByte * traffic->delivered) {
            source->failure = ResultReadError;
            return {source->buffer, 0};
        }
        uint32_t produced = 0;
        const int32_t result = source->previous->read(source->previous, source->buffer, source->capacity, &produced);
        source->start = 0;
        source->end = produced;
        traffic->moved += produced;
        // Bytes produced along with a failure stay in the window, so sourceFailure is to be asked
        // once the span is empty. A success with no bytes is the end.
        if (result != ResultSuccess) {
            source->failure = result;
        } else if (produced == 0) {
            source->ended = true;
        }
    }
    return {source->buffer + source->start, source->end - source->start};
}

void consumeSource(StageSource* source, uint32_t count) {
    if (source->input != nullptr) {
        consumeInput(source->input, count);
        return;
    }
    const uint32_t left = source->end - source->start;
    source->start += count < left ? count : left;
}

int32_t sourceFailure(const StageSource* source) { return source->failure; }
