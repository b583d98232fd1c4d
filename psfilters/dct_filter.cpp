// DCTDecode: baseline and extended sequential JPEG through platform/'s decoder, one row at a time. The
// stream is opened with the chain, so that one which would need the whole image held (progressive,
// several scans) is refused before any row.
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "platform/jpeg_decoder.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

struct DctStage {
    FilterStage base;
    JpegDecoder* decoder = nullptr;
    uint8_t* row = nullptr;
    uint32_t rowBytes = 0;
    uint32_t rowsLeft = 0;
    uint32_t given = 0;  // bytes of row the reader has; rowBytes when a new row is needed
};

const uint8_t* peekForDecoder(void* context, uint32_t* size) {
    const ByteSpan span = peekSource(static_cast<StageSource*>(context));
    *size = span.size;
    return span.data;
}

void consumeForDecoder(void* context, uint32_t count) { consumeSource(static_cast<StageSource*>(context), count); }

int32_t readDct(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    DctStage* stage = reinterpret_cast<DctStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished) {
        if (stage->given == stage->rowBytes) {
            if (stage->rowsLeft == 0) {
                base->finished = true;
                break;
            }
            result = readJpegRow(stage->decoder, stage->row);
            if (result != ResultSuccess) break;
            --stage->rowsLeft;
            stage->given = 0;
        }
        uint32_t count = stage->rowBytes - stage->given;
        if (count > capacity - made) count = capacity - made;
        for (uint32_t i = 0; i < count; ++i) out[made + i] = stage->row[stage->given + i];
        made += count;
        stage->given += count;
    }
    // A failure from the source under the decoder is the source's to report.
    if (result != ResultSuccess && sourceFailure(base->source) != 0) result = sourceFailure(base->source);
    *produced = made;
    return result;
}

// The decoder reads up to the end marker right after the last row.
void settleDct(FilterStage*) {}

void releaseDct(FilterStage* base) {
    DctStage* stage = reinterpret_cast<DctStage*>(base);
    closeJpegDecoder(stage->decoder);
    if (stage->row != nullptr) KernelFree(stage->row);
    deleteStageRecord(stage);
}

}  // namespace

int32_t openDctStage(const FilterParams& params, StageSource* source, FilterStage** stage) {
    if (params.colorTransform < -1 || params.colorTransform > 1) return ResultBadFormat;
    DctStage* made = newStageRecord<DctStage>();
    if (made == nullptr) return ResultNoMemory;
    made->base = {readDct, settleDct, releaseDct, source, false};
    const JpegInput input = {source, peekForDecoder, consumeForDecoder};
    JpegFrame frame = {};
    int32_t result = openJpegDecoder(&input, params.colorTransform, &made->decoder, &frame);
    if (result == ResultSuccess) {
        // The decoder has bounded the row already.
        made->rowBytes = frame.width * frame.components;
        made->rowsLeft = frame.height;
        made->given = made->rowBytes;
        made->row = static_cast<uint8_t*>(KernelAlloc(made->rowBytes));
        if (made->row == nullptr) result = ResultNoMemory;
    }
    if (result != ResultSuccess) {
        releaseDct(&made->base);
        return result;
    }
    *stage = &made->base;
    return ResultSuccess;
}
