// Flate, LZW and their predictors: reference encodings of zlib, Ghostscript and libtiff, PNG and TIFF
// predictors written by Python, damaged and hostile variants, and the input each leaves after its end.
#include <gtest/gtest.h>

#include <zlib.h>

#include "filter/result_codes.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"

namespace {

// Sets the four values that describe a row and leaves the other parameters at their defaults.
// Three colours of 8 bits in 61 columns make a row of 183 bytes; one colour of 1 bit makes 61
// bits, so 8 bytes with 3 bits of padding.
FilterParams predictorParams(int32_t predictor, int32_t colors, int32_t bits, int32_t columns) {
    FilterParams params;
    params.predictor = predictor;
    params.colors = colors;
    params.bitsPerComponent = bits;
    params.columns = columns;
    return params;
}

FilterParams earlyChange(int32_t value) {
    FilterParams params;
    params.earlyChange = value;
    return params;
}

const ChainLink kFlate = filterOf(FilterKind::Flate);
const ChainLink kLzw = filterOf(FilterKind::Lzw);
const ChainLink kA85 = filterOf(FilterKind::Ascii85);

std::string repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// encoded names a fixture, while decoded holds the expected bytes themselves. The filters stand in
// decoding order: Ascii85 before Flate for a zlib stream written as text.
struct ReferenceCase {
    const char* encoded;
    std::string decoded;
    std::vector<ChainLink> filters;
};

const std::vector<ReferenceCase>& referenceCases() {
    // Built on the first call, so the fixtures are read while a test runs and not during static
    // initialisation. The PNG cases name different predictors from 10 to 15 on purpose: each PNG
    // row carries its own type byte, and that byte decides how the row is undone.
    static const std::vector<ReferenceCase> cases = {
        {"plain.zlib", fixture("plain.bin"), {kFlate}},
        {"plain.zlib0", fixture("plain.bin"), {kFlate}},
        {"plain.zlib.a85", fixture("plain.bin"), {kA85, kFlate}},
        {"plain.lzw0", repeated(fixture("plain.bin"), 20), {filterOf(FilterKind::Lzw, earlyChange(0))}},
        {"plain.lzw1", repeated(fixture("plain.bin"), 20), {kLzw}},
        {"rgb.tifflzw", fixture("rgb.bin"), {kLzw}},
        {"rgb.tifflzw2", fixture("rgb.bin"), {filterOf(FilterKind::Lzw, predictorParams(2, 3, 8, 61))}},
        {"pred-rgb8.png", fixture("pred-rgb8.bin"), {filterOf(FilterKind::Flate, predictorParams(15, 3, 8, 61))}},
        {"pred-gray16.png", fixture("pred-gray16.bin"), {filterOf(FilterKind::Flate, predictorParams(10, 1, 16, 30))}},
        {"pred-gray1.png", fixture("pred-gray1.bin"), {filterOf(FilterKind::Flate, predictorParams(12, 1, 1, 61))}},
        {"pred-cmyk4.png", fixture("pred-cmyk4.bin"), {filterOf(FilterKind::Flate, predictorParams(14, 4, 4, 7))}},
        {"pred-rgb8.tiff", fixture("pred-rgb8.bin"), {filterOf(FilterKind::Flate, predictorParams(2, 3, 8, 61))}},
        {"pred-gray16.tiff", fixture("pred-gray16.bin"), {filterOf(FilterKind::Flate, predictorParams(2, 1, 16, 30))}},
        {"pred-gray1.tiff", fixture("pred-gray1.bin"), {filterOf(FilterKind::Flate, predictorParams(2, 1, 1, 61))}},
        {"pred-cmyk4.tiff", fixture("pred-cmyk4.bin"), {filterOf(FilterKind::Flate, predictorParams(2, 4, 4, 7))}},
    };
    return cases;
}

TEST(BinaryFilters, DecodeReferenceEncodingsAndStopAtTheirEnd) {
    const KernelSnapshot before;
    for (const ReferenceCase& c : referenceCases()) {
        const std::string encoded = fixture(c.encoded);
        for (size_t step : {size_t(1), size_t(61), size_t(100000)}) {
            // The text added after the encoded data must stay unread. The count of consumed bytes
            // has to equal the encoded size at every step, or a reader of what follows would start
            // in the wrong place.
            const ChainRun run = runChain(c.filters, encoded + "\r\n%%EOF rest", c.decoded.size(), step);
            EXPECT_EQ(run.readResult, ResultSuccess) << c.encoded << " step " << step;
            // Compared inside EXPECT_TRUE, which keeps the binary contents out of the failure
            // message.
            EXPECT_TRUE(run.bytes == c.decoded) << c.encoded << " step " << step;
            EXPECT_EQ(run.consumed, encoded.size()) << c.encoded << " step " << step;
        }
    }
    expectNothingHeld(before);
}

std::string zlibOf(const std::string& data, int level = 9) {
    // compressBound gives room for the worst case; compress2 then replaces size with the length
    // really written, and the string is cut to it.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
              level);
    out.resize(size);
    return out;
}

// Codes packed most significant bit first, each at its width.
std::string lzwCodes(const std::vector<std::pair<uint32_t, uint32_t>>& codes) {
    std::string out;
    uint64_t bits = 0;
    uint32_t count = 0;
    for (const auto& code : codes) {
        // The codes 97 and 257 at 9 bits give 0x30, 0xC0 and, with six zero bits of padding, 0x40.
        // Bits already written stay above the count; the conversion to char drops them, so they
        // need no masking.
        bits = bits << code.second | code.first;
        count += code.second;
        while (count >= 8) {
            out += char(bits >> (count - 8));
            count -= 8;
        }
    }
    if (count != 0) out += char(bits << (8 - count));
    return out;
}

// One input with all that is expected of it: delivered is what must arrive before the result, even
// when that result is an error.
struct DamageCase {
    const char* name;
    std::vector<ChainLink> filters;
    std::string input;
    size_t want;
    std::string delivered;
    int32_t result;
    int64_t consumed;  // kAnywhere: before the input's end, where zlib's look ahead leaves it; kAll: all of it
};

// Both marks are negative, so no real count of bytes can be mistaken for them.
constexpr int64_t kAnywhere = -1;
constexpr int64_t kAll = -2;

// The order of these constants matters: within a file they are initialised from top to bottom, and
// the two streams are made from kHello.
const std::string kHello = "Hello, Hello, Hello!";
const std::string kHelloZlib = zlibOf(kHello);
// Stored, so that a cut after the block's 5-byte head and 10 bytes gives exactly those 10.
const std::string kHelloStored = zlibOf(kHello, 0);

std::string withByte(std::string text, size_t at, char value) {
    text[at] = value;
    return text;
}

// The LZW counts follow from 9 bits a code. Five codes are 45 bits, so 6 bytes; 8000 clears are
// 9000 bytes. Code 300 is the third one and ends at bit 27, so 4 bytes are consumed although the
// input has 5. Code 258 right after 'a' names the entry being made, which is the previous string
// plus its own first byte: "aa", and "aaa" in all.
const std::vector<DamageCase>& damageCases() {
    // The cut stream has 17 bytes: 2 of zlib header, 5 of block head, 10 of data. A preset
    // dictionary is refused after 6, the header and the 4-byte identifier. In the cut PNG rows,
    // type 1 adds the byte to the left: 97, 97 + 98 = 0xC3, then 0xC3 + 99 wraps to 38, '&'; type
    // 2 adds the byte above, 1 + 97 = 'b'. The TIFF row 1 1 1 sums to 1 2 3. Strings with zero
    // bytes inside need their length given.
    static const std::vector<DamageCase> cases = {
        {"flate: read exactly at the end leaves the rest",
         {kFlate},
         kHelloZlib + "rest",
         kHello.size(),
         kHello,
         ResultSuccess,
         uint32_t(kHelloZlib.size())},
        {"flate: cut", {kFlate}, kHelloStored.substr(0, 17), kHello.size(), kHello.substr(0, 10), ResultReadError, 17},
        {"flate: damaged header", {kFlate}, withByte(kHelloZlib, 1, 0x00), 4, "", ResultReadError, 2},
        {"flate: preset dictionary asked for",
         {kFlate},
         std::string("\x78\xBB\x00\x00\x00\x01", 6) + "abc",
         4,
         "",
         ResultReadError,
         6},
        {"flate: more asked than the stream holds",
         {kFlate},
         kHelloZlib + "rest",
         100,
         kHello,
         ResultReadError,
         uint32_t(kHelloZlib.size())},
        {"flate: endless zeros give what is asked",
         {kFlate},
         zlibOf(std::string(1 << 20, '\0')),
         1000,
         std::string(1000, '\0'),
         ResultSuccess,
         kAnywhere},
        {"lzw: read exactly at the end leaves the rest",
         {kLzw},
         lzwCodes({{256, 9}, {'a', 9}, {'b', 9}, {258, 9}, {257, 9}}) + "rest",
         4,
         "abab",
         ResultSuccess,
         6},
        {"lzw: the entry not yet made", {kLzw}, lzwCodes({{'a', 9}, {258, 9}, {257, 9}}), 3, "aaa", ResultSuccess, 4},
        {"lzw: code beyond the next entry",
         {kLzw},
         lzwCodes({{'a', 9}, {'b', 9}, {300, 9}, {257, 9}}),
         4,
         "ab",
         ResultReadError,
         4},
        {"lzw: a first code that is no byte", {kLzw}, lzwCodes({{256, 9}, {258, 9}}), 1, "", ResultReadError, 3},
        {"lzw: no end code ends with the data", {kLzw}, lzwCodes({{'a', 9}, {'b', 9}}), 3, "ab", ResultReadError, 3},
        {"lzw: endless clears give nothing",
         {kLzw},
         lzwCodes(std::vector<std::pair<uint32_t, uint32_t>>(8000, {256, 9})),
         1,
         "",
         ResultReadError,
         9000},
        {"lzw: EarlyChange 0 widens at 512",
         {filterOf(FilterKind::Lzw, earlyChange(0))},
         lzwCodes({{'a', 9}, {257, 9}}),
         1,
         "a",
         ResultSuccess,
         3},
        {"png predictor: unknown row type",
         {filterOf(FilterKind::Flate, predictorParams(10, 1, 8, 3))},
         zlibOf(std::string("\0abc\5abc", 8)),
         6,
         "abc",
         ResultReadError,
         kAll},
        {"png predictor: a cut row is given as far as it goes",
         {filterOf(FilterKind::Flate, predictorParams(10, 1, 8, 3))},
         zlibOf(std::string("\1abc\2\1", 6)),
         6,
         "a\xC3&b",
         ResultReadError,
         kAll},
        {"tiff predictor: a cut row is given as far as it goes",
         {filterOf(FilterKind::Flate, predictorParams(2, 1, 8, 3))},
         zlibOf(std::string("\1\1\1\2\2", 5)),
         6,
         "\1\2\3\2\4",
         ResultReadError,
         kAll},
    };
    return cases;
}

TEST(BinaryFilters, AnswerDamagedAndHostileInput) {
    const KernelSnapshot before;
    for (const DamageCase& c : damageCases()) {
        const ChainRun run = runChain(c.filters, c.input, c.want, 7);
        EXPECT_EQ(run.readResult, c.result) << c.name;
        EXPECT_EQ(run.bytes, c.delivered) << c.name;
        if (c.consumed == kAnywhere) {
            // How far zlib looks ahead is not fixed here, only that it stops before the end of the
            // input.
            EXPECT_LT(run.consumed, c.input.size()) << c.name;
        } else {
            // The cast makes both sides unsigned; kAll has been replaced by the input's size
            // before it could be cast.
            EXPECT_EQ(run.consumed, c.consumed == kAll ? c.input.size() : uint64_t(c.consumed)) << c.name;
        }
    }
    expectNothingHeld(before);
}

struct RefusalCase {
    const char* name;
    ChainLink filter;
};

// Each case spoils one thing and keeps the rest ordinary, so the refusal has one cause. Four
// colours of 16 bits in 1 << 20 columns are 8 MiB of samples, to which a PNG row adds its type
// byte. The largest case multiplies to about 2 to the 66th bits, more than even a 64-bit product
// holds.
const RefusalCase kRefusalCases[] = {
    {"predictor 3", filterOf(FilterKind::Flate, predictorParams(3, 1, 8, 1))},
    {"predictor 16", filterOf(FilterKind::Flate, predictorParams(16, 1, 8, 1))},
    {"3 bits a component", filterOf(FilterKind::Lzw, predictorParams(2, 1, 3, 1))},
    {"no colours", filterOf(FilterKind::Flate, predictorParams(10, 0, 8, 1))},
    {"no columns", filterOf(FilterKind::Flate, predictorParams(10, 1, 8, 0))},
    {"a row past 8 MiB", filterOf(FilterKind::Flate, predictorParams(10, 4, 16, 1 << 20))},
    {"a row past 32 bits", filterOf(FilterKind::Flate, predictorParams(2, 0x7FFFFFFF, 16, 0x7FFFFFFF))},
    {"EarlyChange 2", filterOf(FilterKind::Lzw, earlyChange(2))},
};

TEST(BinaryFilters, RefuseParametersTheyCannotHonour) {
    const KernelSnapshot before;
    for (const RefusalCase& c : kRefusalCases) {
        // It is the opening that must refuse, not a later read: bad parameters have to be found
        // before data is decoded with them.
        EXPECT_EQ(runChain({c.filter}, kHelloZlib, 1).openResult, ResultBadFormat) << c.name;
    }
    // A refused opening must give back whatever it had taken up to then.
    expectNothingHeld(before);
}

}  // namespace
