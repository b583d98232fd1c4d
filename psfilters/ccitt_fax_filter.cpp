// CCITTFaxDecode, our own decoder, streaming one row at a time: Group 3 one-dimensional (K = 0), Group 3
// two-dimensional with a tag bit before each row (K > 0) and Group 4 (K < 0), with EndOfLine codes and
// fill bits wherever they come, EncodedByteAlign, Rows, EndOfBlock (RTC or EOFB) and BlackIs1. Only the
// row above is kept, as the positions where its colour changes. Bits are taken byte by byte, so the
// block's end leaves the next byte unread. A code no table has, a run past the row, or data that end
// inside a row are damage.
//
// Row by row: at a row's start, fill bits (zeros) and an EOL are skipped; a second EOL right after the
// first is the end of the block. Then, with K > 0, the tag bit after the EOL picks one- or
// two-dimensional coding (without an EOL, every K-th row is one-dimensional). A
// one-dimensional row is runs of white and black in turn, each of make-up codes and one terminating
// code. A two-dimensional row is modes against the row above: pass, horizontal (two runs) or vertical
// (a change within three pixels of the one above).
#include <cstddef>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psfilters/filter_openers.h"
#include "psfilters/stage_memory.h"

namespace {

// Rows wider than this are refused: two rows of changes, four bytes a pixel at most, stay within a block.
constexpr int32_t kMaxFaxColumns = 1 << 20;
constexpr uint32_t kEol = 0x001;  // 000000000001
constexpr uint32_t kEolBits = 12;
constexpr uint32_t kRtcEols = 6;

struct RunCode {
    uint16_t run;
    uint8_t bits;
    uint16_t code;
};

constexpr RunCode kWhiteCodes[] = {
    {0, 8, 0x35},     {1, 6, 0x7},      {2, 4, 0x7},      {3, 4, 0x8},      {4, 4, 0xB},      {5, 4, 0xC},
    {6, 4, 0xE},      {7, 4, 0xF},      {8, 5, 0x13},     {9, 5, 0x14},     {10, 5, 0x7},     {11, 5, 0x8},
    {12, 6, 0x8},     {13, 6, 0x3},     {14, 6, 0x34},    {15, 6, 0x35},    {16, 6, 0x2A},    {17, 6, 0x2B},
    {18, 7, 0x27},    {19, 7, 0xC},     {20, 7, 0x8},     {21, 7, 0x17},    {22, 7, 0x3},     {23, 7, 0x4},
    {24, 7, 0x28},    {25, 7, 0x2B},    {26, 7, 0x13},    {27, 7, 0x24},    {28, 7, 0x18},    {29, 8, 0x2},
    {30, 8, 0x3},     {31, 8, 0x1A},    {32, 8, 0x1B},    {33, 8, 0x12},    {34, 8, 0x13},    {35, 8, 0x14},
    {36, 8, 0x15},    {37, 8, 0x16},    {38, 8, 0x17},    {39, 8, 0x28},    {40, 8, 0x29},    {41, 8, 0x2A},
    {42, 8, 0x2B},    {43, 8, 0x2C},    {44, 8, 0x2D},    {45, 8, 0x4},     {46, 8, 0x5},     {47, 8, 0xA},
    {48, 8, 0xB},     {49, 8, 0x52},    {50, 8, 0x53},    {51, 8, 0x54},    {52, 8, 0x55},    {53, 8, 0x24},
    {54, 8, 0x25},    {55, 8, 0x58},    {56, 8, 0x59},    {57, 8, 0x5A},    {58, 8, 0x5B},    {59, 8, 0x4A},
    {60, 8, 0x4B},    {61, 8, 0x32},    {62, 8, 0x33},    {63, 8, 0x34},    {64, 5, 0x1B},    {128, 5, 0x12},
    {192, 6, 0x17},   {256, 7, 0x37},   {320, 8, 0x36},   {384, 8, 0x37},   {448, 8, 0x64},   {512, 8, 0x65},
    {576, 8, 0x68},   {640, 8, 0x67},   {704, 9, 0xCC},   {768, 9, 0xCD},   {832, 9, 0xD2},   {896, 9, 0xD3},
    {960, 9, 0xD4},   {1024, 9, 0xD5},  {1088, 9, 0xD6},  {1152, 9, 0xD7},  {1216, 9, 0xD8},  {1280, 9, 0xD9},
    {1344, 9, 0xDA},  {1408, 9, 0xDB},  {1472, 9, 0x98},  {1536, 9, 0x99},  {1600, 9, 0x9A},  {1664, 6, 0x18},
    {1728, 9, 0x9B},  {1792, 11, 0x8},  {1856, 11, 0xC},  {1920, 11, 0xD},  {1984, 12, 0x12}, {2048, 12, 0x13},
    {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17}, {2368, 12, 0x1C}, {2432, 12, 0x1D},
    {2496, 12, 0x1E}, {2560, 12, 0x1F},
};
constexpr RunCode kBlackCodes[] = {
    {0, 10, 0x37},    {1, 3, 0x2},      {2, 2, 0x3},      {3, 2, 0x2},      {4, 3, 0x3},      {5, 4, 0x3},
    {6, 4, 0x2},      {7, 5, 0x3},      {8, 6, 0x5},      {9, 6, 0x4},      {10, 7, 0x4},     {11, 7, 0x5},
    {12, 7, 0x7},     {13, 8, 0x4},     {14, 8, 0x7},     {15, 9, 0x18},    {16, 10, 0x17},   {17, 10, 0x18},
    {18, 10, 0x8},    {19, 11, 0x67},   {20, 11, 0x68},   {21, 11, 0x6C},   {22, 11, 0x37},   {23, 11, 0x28},
    {24, 11, 0x17},   {25, 11, 0x18},   {26, 12, 0xCA},   {27, 12, 0xCB},   {28, 12, 0xCC},   {29, 12, 0xCD},
    {30, 12, 0x68},   {31, 12, 0x69},   {32, 12, 0x6A},   {33, 12, 0x6B},   {34, 12, 0xD2},   {35, 12, 0xD3},
    {36, 12, 0xD4},   {37, 12, 0xD5},   {38, 12, 0xD6},   {39, 12, 0xD7},   {40, 12, 0x6C},   {41, 12, 0x6D},
    {42, 12, 0xDA},   {43, 12, 0xDB},   {44, 12, 0x54},   {45, 12, 0x55},   {46, 12, 0x56},   {47, 12, 0x57},
    {48, 12, 0x64},   {49, 12, 0x65},   {50, 12, 0x52},   {51, 12, 0x53},   {52, 12, 0x24},   {53, 12, 0x37},
    {54, 12, 0x38},   {55, 12, 0x27},   {56, 12, 0x28},   {57, 12, 0x58},   {58, 12, 0x59},   {59, 12, 0x2B},
    {60, 12, 0x2C},   {61, 12, 0x5A},   {62, 12, 0x66},   {63, 12, 0x67},   {64, 10, 0xF},    {128, 12, 0xC8},
    {192, 12, 0xC9},  {256, 12, 0x5B},  {320, 12, 0x33},  {384, 12, 0x34},  {448, 12, 0x35},  {512, 13, 0x6C},
    {576, 13, 0x6D},  {640, 13, 0x4A},  {704, 13, 0x4B},  {768, 13, 0x4C},  {832, 13, 0x4D},  {896, 13, 0x72},
    {960, 13, 0x73},  {1024, 13, 0x74}, {1088, 13, 0x75}, {1152, 13, 0x76}, {1216, 13, 0x77}, {1280, 13, 0x52},
    {1344, 13, 0x53}, {1408, 13, 0x54}, {1472, 13, 0x55}, {1536, 13, 0x5A}, {1600, 13, 0x5B}, {1664, 13, 0x64},
    {1728, 13, 0x65}, {1792, 11, 0x8},  {1856, 11, 0xC},  {1920, 11, 0xD},  {1984, 12, 0x12}, {2048, 12, 0x13},
    {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17}, {2368, 12, 0x1C}, {2432, 12, 0x1D},
    {2496, 12, 0x1E}, {2560, 12, 0x1F},
};

// A 13-bit look-up: the length and run of the code those bits begin with, or a length of 0.
constexpr uint32_t kLookBits = 13;

struct RunTable {
    uint8_t bits[1 << kLookBits];
    uint16_t run[1 << kLookBits];
    template <size_t N>
    constexpr explicit RunTable(const RunCode (&codes)[N]) : bits(), run() {
        for (const RunCode& code : codes) {
            const uint32_t first = uint32_t(code.code) << (kLookBits - code.bits);
            for (uint32_t i = 0; i < (1u << (kLookBits - code.bits)); ++i) {
                bits[first + i] = code.bits;
                run[first + i] = code.run;
            }
        }
    }
};

constexpr RunTable kWhiteTable(kWhiteCodes);
constexpr RunTable kBlackTable(kBlackCodes);

enum class Mode : uint8_t { None, Pass, Horizontal, Vertical };

struct ModeCode {
    Mode mode;
    int8_t shift;  // vertical: where the change lies against the one above
    uint8_t bits;
    uint8_t code;
};

const ModeCode kModeCodes[] = {
    {Mode::Vertical, 0, 1, 0x1},   {Mode::Vertical, 1, 3, 0x3}, {Mode::Vertical, -1, 3, 0x2},
    {Mode::Horizontal, 0, 3, 0x1}, {Mode::Pass, 0, 4, 0x1},     {Mode::Vertical, 2, 6, 0x3},
    {Mode::Vertical, -2, 6, 0x2},  {Mode::Vertical, 3, 7, 0x3}, {Mode::Vertical, -3, 7, 0x2},
};

struct FaxStage {
    FilterStage base;
    int32_t k = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;  // 0: until the block's end or the data's
    bool blackIs1 = false;
    bool byteAlign = false;
    bool endOfBlock = true;
    uint64_t bits = 0;  // bits not yet used, the next at bit count - 1
    uint32_t count = 0;
    uint32_t lookedAt = 0;  // of the bits the last look asked for, how many the data have
    bool sourceEnded = false;
    int32_t failure = 0;
    uint32_t rowsDone = 0;
    uint32_t* above = nullptr;  // changes of the row above, then columns twice as an end
    uint32_t* current = nullptr;
    uint32_t aboveCount = 0;
    uint8_t* row = nullptr;
    uint32_t rowBytes = 0;
    uint32_t given = 0;
};

// The source's next bytes without taking them; false once the data ended (or failed).
bool peekBytes(FaxStage* stage, ByteSpan* span) {
    *span = peekSource(stage->base.source);
    if (span->size != 0) return true;
    stage->sourceEnded = true;
    stage->failure = sourceFailure(stage->base.source);
    return false;
}

// The next n bits (n <= 24), zeros where the data have ended. The bytes looked at stay the source's, so
// that a look past the block's end takes nothing; only where the source's window ends first are its
// bytes taken, for the window after them.
uint32_t look(FaxStage* stage, uint32_t n) {
    for (;;) {
        uint64_t bits = stage->bits;
        uint32_t count = stage->count;
        ByteSpan span = {nullptr, 0};
        uint32_t used = 0;
        if (count < n && peekBytes(stage, &span)) {
            while (count < n && used < span.size) {
                bits = bits << 8 | span.data[used++];
                count += 8;
            }
        }
        stage->lookedAt = count < n ? count : n;
        if (count >= n) return uint32_t(bits >> (count - n)) & ((1u << n) - 1);
        if (span.size == 0) return uint32_t(bits << (n - count)) & ((1u << n) - 1);
        stage->bits = bits;
        stage->count = count;
        consumeSource(stage->base.source, used);
    }
}

// Takes n bits, the bytes they lie in from the source; false when the data end first.
bool eat(FaxStage* stage, uint32_t n) {
    while (stage->count < n) {
        ByteSpan span;
        if (!peekBytes(stage, &span)) return false;
        stage->bits = stage->bits << 8 | span.data[0];
        stage->count += 8;
        consumeSource(stage->base.source, 1);
    }
    stage->count -= n;
    stage->bits &= (uint64_t(1) << stage->count) - 1;
    return true;
}

// One run of a colour: make-up codes, then a terminating code. -1 for damage or data that end.
int64_t readRun(FaxStage* stage, bool black) {
    const RunTable& table = black ? kBlackTable : kWhiteTable;
    int64_t total = 0;
    for (;;) {
        const uint32_t index = look(stage, kLookBits);
        const uint32_t bits = table.bits[index];
        if (bits == 0 || !eat(stage, bits)) return -1;
        total += table.run[index];
        if (table.run[index] < 64) return total;
    }
}

bool readMode(FaxStage* stage, ModeCode* mode) {
    const uint32_t index = look(stage, 7);
    for (const ModeCode& code : kModeCodes) {
        if ((index >> (7 - code.bits)) == code.code) {
            *mode = code;
            return eat(stage, code.bits);
        }
    }
    return false;
}

bool addChange(FaxStage* stage, uint32_t* used, int64_t at) {
    if (at > int64_t(stage->columns) || *used >= stage->columns + 2) return false;
    if (*used > 0 && at < int64_t(stage->current[*used - 1])) return false;
    stage->current[(*used)++] = uint32_t(at);
    return true;
}

bool decodeOneDimensional(FaxStage* stage, uint32_t* used) {
    int64_t at = 0;
    bool black = false;
    while (at < int64_t(stage->columns)) {
        const int64_t run = readRun(stage, black);
        if (run < 0) return false;
        at += run;
        if (!addChange(stage, used, at)) return false;
        black = !black;
    }
    return true;
}

bool decodeTwoDimensional(FaxStage* stage, uint32_t* used) {
    const int64_t columns = stage->columns;
    const uint32_t* above = stage->above;
    int64_t a0 = -1;
    bool black = false;
    uint32_t b = 0;  // index of b1 in above: its parity is the colour it changes to
    while (a0 < columns) {
        // b1: the first change above, right of a0, to the colour opposite a0's.
        b = b > 0 ? b - 1 : 0;
        if ((b & 1) != (black ? 1u : 0u)) ++b;
        while (b < stage->aboveCount && int64_t(above[b]) <= a0) b += 2;
        const int64_t b1 = b < stage->aboveCount ? above[b] : columns;
        const int64_t b2 = b + 1 < stage->aboveCount ? above[b + 1] : columns;
        ModeCode mode = {};
        if (!readMode(stage, &mode)) return false;
        if (mode.mode == Mode::Pass) {
            // The encoder passes only over a b2 left of a1, so never to the row's end.
            if (b2 >= columns) return false;
            a0 = b2;
        } else if (mode.mode == Mode::Horizontal) {
            const int64_t start = a0 < 0 ? 0 : a0;
            const int64_t first = readRun(stage, black);
            if (first < 0) return false;
            const int64_t second = readRun(stage, !black);
            if (second < 0) return false;
            if (!addChange(stage, used, start + first) || !addChange(stage, used, start + first + second)) return false;
            a0 = start + first + second;
        } else {
            const int64_t a1 = b1 + mode.shift;
            if (a1 < 0 || a1 < a0 || !addChange(stage, used, a1)) return false;
            a0 = a1;
            black = !black;
        }
    }
    return true;
}

void paintBlack(uint8_t* row, uint32_t from, uint32_t to) {
    while (from < to && (from & 7) != 0) {
        row[from >> 3] = uint8_t(row[from >> 3] | (0x80 >> (from & 7)));
        ++from;
    }
    while (from + 8 <= to) {
        row[from >> 3] = 0xFF;
        from += 8;
    }
    while (from < to) {
        row[from >> 3] = uint8_t(row[from >> 3] | (0x80 >> (from & 7)));
        ++from;
    }
}

// Black runs from the pairs of changes, as 1 bits; without BlackIs1 the row is then turned over.
void paintRow(FaxStage* stage, uint32_t used) {
    uint8_t* row = stage->row;
    for (uint32_t i = 0; i < stage->rowBytes; ++i) row[i] = 0;
    for (uint32_t i = 0; i < used; i += 2) {
        const uint32_t to = i + 1 < used ? stage->current[i + 1] : stage->columns;
        paintBlack(row, stage->current[i], to);
    }
    if (!stage->blackIs1) {
        for (uint32_t i = 0; i < stage->rowBytes; ++i) row[i] = uint8_t(~row[i]);
    }
}

// Long fill, a byte at a time: whole zero bytes after held bits that are all zero, keeping the last two
// (more zeros than an EOL begins with) for the look bit by bit.
void skipZeroBytes(FaxStage* stage) {
    ByteSpan span;
    while (stage->bits == 0 && peekBytes(stage, &span)) {
        uint32_t zeros = 0;
        while (zeros < span.size && span.data[zeros] == 0) ++zeros;
        if (zeros < 3) return;
        stage->count = 0;
        consumeSource(stage->base.source, zeros - 2);
        if (zeros < span.size) return;
    }
}

enum class RowStart : uint8_t { Row, End };

// Fill bits and EOLs before a row (with K > 0 each EOL has its tag bit): two or more EOLs in a row are
// RTC or EOFB, the block's end, and are taken whole.
//
// EncodedByteAlign puts a row's first code on a byte boundary: in Group 4 the row's, with K >= 0 the code
// after its EOL (the fill before an EOL is skipped as zeros anyway), or the row's when it has no EOL.
RowStart startRow(FaxStage* stage, bool* twoDimensional) {
    if (stage->byteAlign && stage->k < 0) eat(stage, stage->count & 7);
    uint32_t eols = 0;
    int32_t tag = -1;
    for (;;) {
        // Zeros before an EOL are fill: no code of a row begins with twelve of them.
        for (;;) {
            skipZeroBytes(stage);
            if (look(stage, kEolBits) != 0 || stage->lookedAt != kEolBits) break;
            eat(stage, 1);
        }
        if (look(stage, kEolBits) != kEol || stage->lookedAt < kEolBits) break;
        eat(stage, kEolBits);
        ++eols;
        if (stage->k > 0) {
            tag = int32_t(look(stage, 1));
            eat(stage, 1);
        }
        // RTC is six EOLs: whatever follows them is no longer the block's.
        if (eols == kRtcEols) break;
    }
    // Nothing but zeros (or nothing) to the data's end is the end too.
    if (eols >= 2 || look(stage, kEolBits) == 0) return RowStart::End;
    if (stage->byteAlign && stage->k >= 0 && eols == 0) {
        eat(stage, stage->count & 7);
        if (look(stage, kEolBits) == 0) return RowStart::End;
    }
    // A row without an EOL has no tag bit either (so Ghostscript writes it): every K-th row is then
    // one-dimensional, the K - 1 after it two-dimensional.
    if (stage->k > 0 && tag < 0) tag = stage->rowsDone % uint32_t(stage->k) == 0 ? 1 : 0;
    *twoDimensional = stage->k < 0 || (stage->k > 0 && tag == 0);
    return RowStart::Row;
}

int32_t decodeRow(FaxStage* stage) {
    FilterStage* base = &stage->base;
    if (stage->rows != 0 && stage->rowsDone == stage->rows) {
        base->finished = true;
        return ResultSuccess;
    }
    bool twoDimensional = false;
    const RowStart start = startRow(stage, &twoDimensional);
    if (stage->failure != 0) return stage->failure;
    if (start == RowStart::End) {
        base->finished = true;
        return ResultSuccess;
    }
    uint32_t used = 0;
    const bool decoded = twoDimensional ? decodeTwoDimensional(stage, &used) : decodeOneDimensional(stage, &used);
    if (stage->failure != 0) return stage->failure;
    if (!decoded) return ResultReadError;
    paintRow(stage, used);
    uint32_t* swap = stage->above;
    stage->above = stage->current;
    stage->current = swap;
    stage->aboveCount = used;
    stage->above[used] = stage->columns;
    stage->above[used + 1] = stage->columns;
    ++stage->rowsDone;
    stage->given = 0;
    return ResultSuccess;
}

int32_t readFax(FilterStage* base, uint8_t* out, uint32_t capacity, uint32_t* produced) {
    FaxStage* stage = reinterpret_cast<FaxStage*>(base);
    uint32_t made = 0;
    int32_t result = ResultSuccess;
    while (made < capacity) {
        if (stage->given == stage->rowBytes) {
            if (base->finished) break;
            result = decodeRow(stage);
            if (result != ResultSuccess || base->finished) break;
        }
        uint32_t count = stage->rowBytes - stage->given;
        if (count > capacity - made) count = capacity - made;
        for (uint32_t i = 0; i < count; ++i) out[made + i] = stage->row[stage->given + i];
        made += count;
        stage->given += count;
    }
    *produced = made;
    return result;
}

// After the last row the reader took: an RTC or EOFB that follows is the block's.
void settleFax(FilterStage* base) {
    FaxStage* stage = reinterpret_cast<FaxStage*>(base);
    if (stage->given != stage->rowBytes || !stage->endOfBlock) return;
    bool twoDimensional = false;
    if (startRow(stage, &twoDimensional) == RowStart::End) base->finished = true;
}

void releaseFax(FilterStage* base) {
    FaxStage* stage = reinterpret_cast<FaxStage*>(base);
    if (stage->above != nullptr) KernelFree(stage->above);
    if (stage->current != nullptr) KernelFree(stage->current);
    if (stage->row != nullptr) KernelFree(stage->row);
    deleteStageRecord(stage);
}

}  // namespace

int32_t openCcittFaxStage(const FilterParams& params, FilterStage** stage) {
    if (params.faxColumns < 1 || params.faxColumns > kMaxFaxColumns || params.faxRows < 0) return ResultBadFormat;
    FaxStage* made = newStageRecord<FaxStage>();
    if (made == nullptr) return ResultNoMemory;
    made->k = params.k;
    made->columns = uint32_t(params.faxColumns);
    made->rows = uint32_t(params.faxRows);
    made->blackIs1 = params.blackIs1;
    made->byteAlign = params.encodedByteAlign;
    made->endOfBlock = params.endOfBlock;
    made->rowBytes = (made->columns + 7) / 8;
    made->given = made->rowBytes;
    const uint32_t changeBytes = (made->columns + 4) * uint32_t(sizeof(uint32_t));
    made->above = static_cast<uint32_t*>(KernelAlloc(changeBytes));
    made->current = static_cast<uint32_t*>(KernelAlloc(changeBytes));
    made->row = static_cast<uint8_t*>(KernelAlloc(made->rowBytes));
    made->base = {readFax, settleFax, releaseFax, nullptr, false};
    if (made->above == nullptr || made->current == nullptr || made->row == nullptr) {
        releaseFax(&made->base);
        return ResultNoMemory;
    }
    // The row above the first is all white.
    made->above[0] = made->above[1] = made->columns;
    *stage = &made->base;
    return ResultSuccess;
}
