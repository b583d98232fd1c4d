// /Predictor of FlateDecode and LZWDecode, over the bytes the decoder gives: 2 is TIFF's horizontal
// differencing, 10 to 15 PNG's, where each row begins with its own filter type (0 to 4) whatever the
// number says. A row the data cut short is predicted as far as it goes.
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psfilters/filter_limits.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

struct PredictorStage {
    FilterStage base;
    bool png = false;
    uint32_t colors = 1;
    uint32_t bitsPerComponent = 8;
    uint32_t rowBytes = 0;
    uint32_t rowSamples = 0;   // colors times columns: the bits after them pad the row
    uint32_t pixelBytes = 1;   // PNG's distance to the left neighbour, at least one byte
    uint8_t* block = nullptr;  // PNG: the row before, then the row with its type byte; TIFF: the row
    uint8_t* previous = nullptr;
    uint8_t* row = nullptr;  // the row's bytes (after PNG's type byte)
    uint32_t filled = 0;     // bytes of the row (type byte included) read so far
    uint32_t given = 0;      // bytes of the decoded row the reader has
    uint32_t decoded = 0;    // bytes of the row decoded, 0 while it is being read
};

uint8_t paeth(uint8_t left, uint8_t above, uint8_t aboveLeft) {
    const int32_t estimate = int32_t(left) + above - aboveLeft;
    const int32_t toLeft = estimate > left ? estimate - left : left - estimate;
    const int32_t toAbove = estimate > above ? estimate - above : above - estimate;
    const int32_t toAboveLeft = estimate > aboveLeft ? estimate - aboveLeft : aboveLeft - estimate;
    if (toLeft <= toAbove && toLeft <= toAboveLeft) return left;
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

bool unpredictPng(PredictorStage* stage, uint32_t count) {
    uint8_t* row = stage->row;
    const uint8_t* above = stage->previous;
    const uint32_t left = stage->pixelBytes;
    switch (row[-1]) {
        case 0: break;
        case 1:
            for (uint32_t i = left; i < count; ++i) row[i] = uint8_t(row[i] + row[i - left]);
            break;
        case 2:
            for (uint32_t i = 0; i < count; ++i) row[i] = uint8_t(row[i] + above[i]);
            break;
        case 3:
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t before = i >= left ? row[i - left] : 0;
                row[i] = uint8_t(row[i] + ((before + above[i]) >> 1));
            }
            break;
        case 4:
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t before = i >= left ? row[i - left] : 0;
                const uint8_t aboveLeft = i >= left ? above[i - left] : 0;
                row[i] = uint8_t(row[i] + paeth(before, above[i], aboveLeft));
            }
            break;
        default: return false;
    }
    return true;
}

uint32_t sampleAt(const uint8_t* row, uint32_t index, uint32_t bits) {
    const uint32_t bit = index * bits;
    return (uint32_t(row[bit >> 3]) >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

void setSampleAt(uint8_t* row, uint32_t index, uint32_t bits, uint32_t value) {
    const uint32_t bit = index * bits;
    const uint32_t shift = 8 - bits - (bit & 7);
    const uint32_t mask = ((1u << bits) - 1) << shift;
    row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

// Each sample adds the same component of the pixel to its left, modulo its size.
void unpredictTiff(PredictorStage* stage, uint32_t count) {
    uint8_t* row = stage->row;
    const uint32_t colors = stage->colors;
    if (stage->bitsPerComponent == 8) {
        for (uint32_t i = colors; i < count; ++i) row[i] = uint8_t(row[i] + row[i - colors]);
    } else if (stage->bitsPerComponent == 16) {
        const uint32_t step = 2 * colors;
        for (uint32_t i = step; i + 1 < count; i += 2) {
            const uint32_t sum =
                ((uint32_t(row[i]) << 8 | row[i + 1]) + (uint32_t(row[i - step]) << 8 | row[i + 1 - step]));
            row[i] = uint8_t(sum >> 8);
            row[i + 1] = uint8_t(sum);
        }
    } else {
        const uint32_t bits = stage->bitsPerComponent;
        uint32_t samples = count * 8 / bits;
        if (samples > stage->rowSamples) samples = stage->rowSamples;
        for (uint32_t i = colors; i < samples; ++i) {
            setSampleAt(row, i, bits, sampleAt(row, i, bits) + sampleAt(row, i - colors, bits));
        }
    }
}

// Reads the next row (or what is left of the data) and decodes it: ResultSuccess with stage->decoded
// bytes ready, none when the source ended between rows.
int32_t nextRow(PredictorStage* stage) {
    FilterStage* base = &stage->base;
    const uint32_t tag = stage->png ? 1 : 0;
    uint8_t* target = stage->row - tag;
    const uint32_t wanted = stage->rowBytes + tag;
    while (stage->filled < wanted) {
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) {
            const int32_t failure = sourceFailure(base->source);
            if (failure != 0) return failure;
            break;
        }
        uint32_t count = wanted - stage->filled < span.size ? wanted - stage->filled : span.size;
        for (uint32_t i = 0; i < count; ++i) target[stage->filled + i] = span.data[i];
        stage->filled += count;
        consumeSource(base->source, count);
    }
    if (stage->filled <= tag) {
        base->finished = true;
        return ResultSuccess;
    }
    const uint32_t count = stage->filled - tag;
    if (stage->png) {
        if (!unpredictPng(stage, count)) return ResultReadError;
    } else {
        unpredictTiff(stage, count);
    }
    stage->decoded = count;
    stage->given = 0;
    return ResultSuccess;
}

int32_t readPredictor(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    PredictorStage* stage = reinterpret_cast<PredictorStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && !base->finished) {
        if (stage->given == stage->decoded) {
            // The row just given becomes the one above; a short row was the data's last.
            if (stage->decoded != 0 && stage->decoded < stage->rowBytes) {
                base->finished = true;
                break;
            }
            if (stage->png && stage->decoded != 0) {
                uint8_t* above = stage->previous;
                stage->previous = stage->row;
                stage->row = above;
            }
            stage->filled = 0;
            stage->decoded = 0;
            stage->given = 0;
            result = nextRow(stage);
            if (result != ResultSuccess) break;
            continue;
        }
        uint32_t count = stage->decoded - stage->given;
        if (count > capacity - made) count = capacity - made;
        for (uint32_t i = 0; i < count; ++i) out[made + i] = stage->row[stage->given + i];
        made += count;
        stage->given += count;
    }
    *produced = made;
    return result;
}

// Between rows, the decoder's end may be all that comes next.
void settlePredictor(FilterStage* base) {
    PredictorStage* stage = reinterpret_cast<PredictorStage*>(base);
    if (stage->given != stage->decoded) return;
    const ByteSpan span = peekSource(base->source);
    if (span.size == 0 && sourceFailure(base->source) == 0) base->finished = true;
}

void releasePredictor(FilterStage* base) {
    PredictorStage* stage = reinterpret_cast<PredictorStage*>(base);
    if (stage->block != nullptr) KernelFree(stage->block);
    deleteStageRecord(stage);
}

}  // namespace

int32_t openPredictorStage(const FilterParams& params, FilterStage** stage) {
    const int32_t bits = params.bitsPerComponent;
    const bool png = params.predictor >= 10 && params.predictor <= 15;
    if ((params.predictor != 2 && !png) || params.colors < 1 || params.columns < 1 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
        return ResultBadFormat;
    }
    const uint64_t rowBits = uint64_t(params.colors) * uint64_t(bits) * uint64_t(params.columns);
    const uint64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes > kMaxPredictorRow) return ResultBadFormat;
    PredictorStage* made = newStageRecord<PredictorStage>();
    if (made == nullptr) return ResultNoMemory;
    made->png = png;
    made->colors = uint32_t(params.colors);
    made->bitsPerComponent = uint32_t(bits);
    made->rowBytes = uint32_t(rowBytes);
    made->rowSamples = uint32_t(rowBits / uint64_t(bits));
    const uint64_t pixelBytes = (uint64_t(params.colors) * uint64_t(bits) + 7) / 8;
    made->pixelBytes = uint32_t(pixelBytes);
    // PNG keeps two rows, each after a byte for its type, so that the rows change places without a copy.
    const uint32_t blockSize = png ? 2 * (made->rowBytes + 1) : made->rowBytes;
    made->block = static_cast<uint8_t*>(KernelAlloc(blockSize));
    if (made->block == nullptr) {
        deleteStageRecord(made);
        return ResultNoMemory;
    }
    for (uint32_t i = 0; i < blockSize; ++i) made->block[i] = 0;
    made->previous = png ? made->block + 1 : nullptr;
    made->row = png ? made->block + made->rowBytes + 2 : made->block;
    made->base = {readPredictor, settlePredictor, releasePredictor, nullptr, false};
    *stage = &made->base;
    return ResultSuccess;
}
