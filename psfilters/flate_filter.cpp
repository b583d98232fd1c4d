// FlateDecode: a zlib stream through platform/'s inflate, which stops at the stream's own end.
#include "filter/result_codes.h"
#include "platform/inflate_stream.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

struct FlateStage {
    FilterStage base;
    InflateStream* stream = nullptr;
};

// One step over the source's next bytes: ResultSuccess, or the failure the step met.
int32_t inflateStep(FlateStage* stage, uint8_t* out, uint32_t room, uint32_t* produced, uint32_t* used) {
    FilterStage* base = &stage->base;
    *produced = 0;
    *used = 0;
    const ByteSpan span = peekSource(base->source);
    if (span.size == 0) {
        const int32_t failure = sourceFailure(base->source);
        // The source ended before the stream's end: the stream is cut.
        return failure != 0 ? failure : ResultReadError;
    }
    const InflateStatus status = inflateSome(stage->stream, span.data, span.size, used, out, room, produced);
    consumeSource(base->source, *used);
    if (status == InflateStatus::End) base->finished = true;
    if (status == InflateStatus::Damaged) return ResultReadError;
    if (status == InflateStatus::NoMemory) return ResultNoMemory;
    // zlib always moves with input and room; a step that moves nothing would loop for ever.
    if (status == InflateStatus::More && *used == 0 && *produced == 0 && room != 0) return ResultReadError;
    return ResultSuccess;
}

int32_t readFlate(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    FlateStage* stage = reinterpret_cast<FlateStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished && result == ResultSuccess) {
        uint32_t step = 0;
        uint32_t used = 0;
        result = inflateStep(stage, out + made, capacity - made, &step, &used);
        made += step;
    }
    *produced = made;
    return result;
}

// Without room for a byte, inflate takes only what gives none: the last block's end and the check.
void settleFlate(FilterStage* base) {
    FlateStage* stage = reinterpret_cast<FlateStage*>(base);
    uint32_t produced = 0;
    uint32_t used = 1;
    while (!base->finished && used != 0) {
        if (inflateStep(stage, nullptr, 0, &produced, &used) != ResultSuccess) return;
    }
}

void releaseFlate(FilterStage* base) {
    FlateStage* stage = reinterpret_cast<FlateStage*>(base);
    closeInflateStream(stage->stream);
    deleteStageRecord(stage);
}

}  // namespace

int32_t openFlateStage(FilterStage** stage) {
    FlateStage* made = newStageRecord<FlateStage>();
    if (made == nullptr) return ResultNoMemory;
    const int32_t opened = openInflateStream(&made->stream);
    if (opened != ResultSuccess) {
        deleteStageRecord(made);
        return opened;
    }
    made->base = {readFlate, settleFlate, releaseFlate, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
