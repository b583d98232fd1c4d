// Hex packets: what a level-1 data procedure of the DisplayImage kind reads and hands to colorimage.
// Each packet is an RGB colour, or one byte indexing a colour map read before, in hex digits with any
// other bytes between them skipped, as readhexstring skips them; with packetRuns one more byte follows,
// the count of further pixels of that colour. Every pixel comes out as RGB, as colorimage takes it. The
// producer ends every run at its row's end, so a run that crosses it, or an index past the colour map,
// is damage, not a picture.
#include "filter/result_codes.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

struct HexPacketStage {
    FilterStage base;
    FilterParams params;
    uint8_t packet[4] = {};    // the colour or index, then the count
    int32_t packetFilled = 0;  // bytes of the packet read so far
    int highDigit = -1;        // a first hex digit waiting for its second
    uint8_t colour[3] = {};    // the colour being given
    uint32_t copiesLeft = 0;   // pixels of it still to give
    int32_t byteInPixel = 0;   // bytes of the current pixel already given
    int64_t rowLeft = 0;       // pixels before the row's end
};

int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t colourBytes(const FilterParams& p) { return p.packetColourMap != nullptr ? 1 : 3; }
int32_t packetSize(const FilterParams& p) { return colourBytes(p) + (p.packetRuns ? 1 : 0); }

// A whole packet is in: its colour and how many pixels it stands for, or a failure for one that cannot be.
int32_t startCopies(HexPacketStage* s) {
    const FilterParams& p = s->params;
    if (p.packetColourMap != nullptr) {
        if (s->packet[0] >= p.packetColourMapEntries) return ResultReadError;
        for (int i = 0; i < 3; ++i) s->colour[i] = p.packetColourMap[3 * s->packet[0] + i];
    } else {
        for (int i = 0; i < 3; ++i) s->colour[i] = s->packet[i];
    }
    const uint32_t copies = p.packetRuns ? uint32_t(s->packet[colourBytes(p)]) + 1 : 1;
    if (s->rowLeft == 0) s->rowLeft = p.packetRowPixels;
    if (int64_t(copies) > s->rowLeft) return ResultReadError;
    s->rowLeft -= copies;
    s->copiesLeft = copies;
    s->byteInPixel = 0;
    s->packetFilled = 0;
    return ResultSuccess;
}

int32_t readHexPackets(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    HexPacketStage* s = reinterpret_cast<HexPacketStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity && result == ResultSuccess) {
        if (s->copiesLeft > 0) {
            while (made < capacity && s->copiesLeft > 0) {
                out[made++] = s->colour[s->byteInPixel];
                if (++s->byteInPixel == 3) {
                    s->byteInPixel = 0;
                    --s->copiesLeft;
                }
            }
            continue;
        }
        const ByteSpan span = peekSource(base->source);
        if (span.size == 0) {
            result = sourceFailure(base->source);
            // The data end between packets: the end; inside one: cut.
            if (result == 0) {
                const bool between = s->packetFilled == 0 && s->highDigit < 0;
                result = between ? ResultSuccess : ResultReadError;
                base->finished = between;
            }
            break;
        }
        uint32_t used = 0;
        while (used < span.size && s->copiesLeft == 0) {
            const int v = hexDigit(span.data[used++]);
            if (v < 0) continue;
            if (s->highDigit < 0) {
                s->highDigit = v;
                continue;
            }
            s->packet[s->packetFilled++] = uint8_t(s->highDigit << 4 | v);
            s->highDigit = -1;
            if (s->packetFilled == packetSize(s->params)) {
                result = startCopies(s);
                if (result != ResultSuccess) break;
            }
        }
        consumeSource(base->source, used);
    }
    *produced = made;
    return result;
}

void settleHexPackets(FilterStage*) {}

void releaseHexPackets(FilterStage* base) { deleteStageRecord(reinterpret_cast<HexPacketStage*>(base)); }

}  // namespace

int32_t openHexPacketStage(const FilterParams& params, FilterStage** stage) {
    if (params.packetRowPixels < 1 || (params.packetColourMap != nullptr &&
                                       (params.packetColourMapEntries < 1 || params.packetColourMapEntries > 256)))
        return ResultBadFormat;
    HexPacketStage* made = newStageRecord<HexPacketStage>();
    if (made == nullptr) return ResultNoMemory;
    made->base = {readHexPackets, settleHexPackets, releaseHexPackets, nullptr, false};
    made->params = params;
    *stage = &made->base;
    return ResultSuccess;
}
