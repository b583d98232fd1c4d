// The chain: its filters in order, each over the window the one before it fills, and the reads and the
// close that the reader calls. A filter with /Predictor is two links here, the decoder and the predictor.
#include "psfilters/decode_chain.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psfilters/filter_limits.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

// A Flate or LZW filter with a predictor takes two links, so 8 filters need at most 16. addLink
// does not check this bound; it relies on openDecodeChain refusing a larger count.
constexpr int32_t kMaxLinks = 2 * kMaxChainFilters;

// sources[i] feeds stages[i], and only the first count entries are live. Stages and sources keep
// pointers into this record, so it must stay at one address until releaseLinks.
struct DecodeChain {
    int32_t count = 0;
    FilterStage* stages[kMaxLinks] = {};
    StageSource sources[kMaxLinks] = {};
    ChainTraffic traffic = {};
    // The first failure of a read sticks: later reads return it at once, and the close then
    // settles nothing.
    int32_t failure = 0;
};

namespace {

// Any value but 1 gets a link, even one out of range, so that openPredictorStage can judge it.
bool hasPredictor(const ChainLink& link) {
    return (link.kind == FilterKind::Flate || link.kind == FilterKind::Lzw) && link.params.predictor != 1;
}

int32_t openStage(const ChainLink& link, StageSource* source, FilterStage** stage) {
    switch (link.kind) {
        case FilterKind::AsciiHex: return openAsciiHexStage(stage);
        case FilterKind::Ascii85: return openAscii85Stage(stage);
        case FilterKind::RunLength: return openRunLengthStage(stage);
        case FilterKind::Lzw: return openLzwStage(link.params, stage);
        case FilterKind::Flate: return openFlateStage(stage);
        case FilterKind::Dct: return openDctStage(link.params, source, stage);
        case FilterKind::CcittFax: return openCcittFaxStage(link.params, stage);
        case FilterKind::HexPackets: return openHexPacketStage(link.params, stage);
    }
    return ResultBadFormat;
}

// The source of the next link: the input for the first, a window over the link before it for the rest.
int32_t prepareSource(DecodeChain* chain, ByteInput* input) {
    // count is still the index of the link being built; addLink raises it only once the stage is
    // open.
    StageSource* source = &chain->sources[chain->count];
    *source = {};
    if (chain->count == 0) {
        source->input = input;
        return ResultSuccess;
    }
    source->previous = chain->stages[chain->count - 1];
    source->traffic = &chain->traffic;
    source->buffer = static_cast<uint8_t*>(KernelAlloc(kLinkBufferSize));
    if (source->buffer == nullptr) return ResultNoMemory;
    source->capacity = kLinkBufferSize;
    return ResultSuccess;
}

int32_t addLink(DecodeChain* chain, ByteInput* input, const ChainLink& link, bool predictor) {
    const int32_t prepared = prepareSource(chain, input);
    StageSource* source = &chain->sources[chain->count];
    FilterStage* stage = nullptr;
    // Only DCT needs its source while opening, to read the stream's head; the other stages get
    // theirs just below.
    const int32_t opened = prepared != ResultSuccess ? prepared
                           : predictor               ? openPredictorStage(link.params, &stage)
                                                     : openStage(link, source, &stage);
    if (opened != ResultSuccess) {
        // count has not been raised, so releaseLinks would miss this window.
        if (source->buffer != nullptr) KernelFree(source->buffer);
        return opened;
    }
    stage->source = source;
    chain->stages[chain->count++] = stage;
    return ResultSuccess;
}

void releaseLinks(DecodeChain* chain) {
    for (int32_t i = chain->count - 1; i >= 0; --i) {
        // The stage goes before the window it reads from.
        chain->stages[i]->release(chain->stages[i]);
        if (chain->sources[i].buffer != nullptr) KernelFree(chain->sources[i].buffer);
    }
    deleteStageRecord(chain);
}

// The last filter first: a filter's end marker can only come next once the filter after it has ended.
void settleLinks(DecodeChain* chain) {
    for (int32_t i = chain->count - 1; i >= 0; --i) {
        FilterStage* stage = chain->stages[i];
        if (i < chain->count - 1 && !chain->stages[i + 1]->finished) break;
        // Settling may set finished, which lets the next turn reach the filter before this one.
        if (!stage->finished) stage->settle(stage);
    }
}

}  // namespace

int32_t openDecodeChain(ByteInput* input, const ChainLink* filters, int32_t count, DecodeChain** chain) {
    *chain = nullptr;
    if (count < 1 || count > kMaxChainFilters) return ResultBadFormat;
    DecodeChain* made = newStageRecord<DecodeChain>();
    if (made == nullptr) return ResultNoMemory;
    for (int32_t i = 0; i < count; ++i) {
        int32_t result = addLink(made, input, filters[i], false);
        // The predictor reads the decoder's output, so its link must come second.
        if (result == ResultSuccess && hasPredictor(filters[i])) result = addLink(made, input, filters[i], true);
        if (result != ResultSuccess) {
            releaseLinks(made);
            return result;
        }
    }
    *chain = made;
    return ResultSuccess;
}

int32_t readDecoded(DecodeChain* chain, uint8_t* out, uint32_t count, uint32_t* delivered) {
    *delivered = 0;
    if (chain->failure != 0) return chain->failure;
    FilterStage* last = chain->stages[chain->count - 1];
    uint32_t got = 0;
    while (got < count) {
        uint32_t produced = 0;
        const int32_t result = last->read(last, out + got, count - got, &produced);
        got += produced;
        chain->traffic.delivered += produced;
        // Success with no bytes is the end of the data, an error here because the reader still
        // wants more: asked for 100, a stage giving 60 and then 0 leaves 60 delivered and
        // ResultReadError.
        if (result != ResultSuccess || produced == 0) {
            chain->failure = result != ResultSuccess ? result : ResultReadError;
            break;
        }
    }
    *delivered = got;
    // A failure that comes along with the last byte asked for is held back: this call succeeds and
    // the next one reports it.
    return got == count ? ResultSuccess : chain->failure;
}

void closeDecodeChain(DecodeChain* chain) {
    if (chain == nullptr) return;
    // Settling reads through the links' windows, so it must come before the release.
    if (chain->failure == 0) settleLinks(chain);
    releaseLinks(chain);
}
