// Flate under ASCII85 through the decode chain, row by row as the reader asks for them, beside the
// floor: zlib's own inflate of the same stream plus a plain ASCII85 decode of the same text, each alone.
// The image: 8000 x 8000 grey, ramps with noise (about as compressible as a scan), deflated at zlib's
// default level and ASCII85-encoded in lines of 75, as producers write it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "psfilters/byte_input.h"
#include "psfilters/decode_chain.h"

namespace {

// Times three ways of undoing the same encoded image, built once on first use and then shared
// read-only. Each benchmark fetches the streams before its timed loop, so generating, compressing
// and encoding stay out of the measurement. All three report the size of the raw image, 64,000,000
// bytes an iteration, whatever they actually produce, so their rates compare directly and the
// times of the two floors can be added.
constexpr uint32_t kSide = 8000;

struct Streams {
    std::vector<uint8_t> deflated;
    std::vector<uint8_t> text;  // ASCII85 of deflated, ending "~>"
};

std::vector<uint8_t> deflate(const std::vector<uint8_t>& image) {
    uLongf size = compressBound(uLong(image.size()));
    // compress2 takes size as the capacity of out and replaces it with the compressed length,
    // hence the resize afterwards.
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, image.data(), uLong(image.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

std::vector<uint8_t> ascii85(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> text;
    text.reserve(bytes.size() * 5 / 4 + bytes.size() / 60 + 8);
    size_t column = 0;
    // Line ends are counted in characters, not groups, so after a 'z' a newline may fall inside a
    // five-digit group; the decoder has to accept that.
    auto put = [&](uint8_t c) {
        text.push_back(c);
        if (++column == 75) {
            text.push_back('\n');
            column = 0;
        }
    };
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const size_t n = std::min<size_t>(4, bytes.size() - i);
        uint32_t value = 0;
        // A short last group is filled with zero bytes on the right, so the real bytes keep their
        // high positions.
        for (size_t j = 0; j < 4; ++j) value = value << 8 | (j < n ? bytes[i + j] : 0);
        // Only a full group may become 'z', which always decodes to four bytes; a partial group of
        // zeros has to go out as digits to keep its length.
        if (value == 0 && n == 4) {
            put('z');
            continue;
        }
        char digits[5];
        // Division yields the least significant digit first, so the array is filled from its end.
        for (int j = 4; j >= 0; --j) {
            digits[j] = char('!' + value % 85);
            value /= 85;
        }
        // n bytes need n + 1 digits: the single byte 0x41 becomes 0x41000000, whose first two
        // digits, 20 and 75, are written as "5l".
        for (size_t j = 0; j < n + 1; ++j) put(uint8_t(digits[j]));
    }
    // The end mark bypasses put, so no newline can split it.
    text.push_back('~');
    text.push_back('>');
    return text;
}

const Streams& streams() {
    static const Streams made = [] {
        std::vector<uint8_t> image(size_t(kSide) * kSide);
        // The fixed seed makes the noise, and so the compressed stream, the same on every run.
        std::mt19937 random(8000);
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x)
                image[size_t(y) * kSide + x] = uint8_t((x / 31 + y / 17 + (random() & 7)));
        }
        Streams s;
        s.deflated = deflate(image);
        s.text = ascii85(s.deflated);
        return s;
    }();
    return made;
}

// A plain ASCII85 decode, group by group, with blanks skipped: the floor's first half.
size_t plainAscii85(const std::vector<uint8_t>& text, std::vector<uint8_t>& out) {
    // The caller must size out for the whole result, since nothing here checks its capacity.
    // Characters that match no branch, newlines among them, leave the group untouched.
    size_t made = 0;
    uint32_t group = 0;
    int digits = 0;
    for (uint8_t c : text) {
        if (c >= '!' && c <= 'u') {
            group = group * 85 + (c - '!');
            if (++digits == 5) {
                out[made] = uint8_t(group >> 24);
                out[made + 1] = uint8_t(group >> 16);
                out[made + 2] = uint8_t(group >> 8);
                out[made + 3] = uint8_t(group);
                made += 4;
                group = 0;
                digits = 0;
            }
        } else if (c == 'z') {
            out[made] = out[made + 1] = out[made + 2] = out[made + 3] = 0;
            made += 4;
        } else if (c == '~') {
            break;
        }
    }
    if (digits > 1) {
        // Missing digits count as 84, the highest, to make up for the digits the encoder dropped.
        // For "5l" the group becomes 1,090,685,999, whose top byte is 0x41; filling with zeros
        // would give 0x40.
        for (int i = digits; i < 5; ++i) group = group * 85 + 84;
        for (int i = 0; i < digits - 1; ++i) out[made++] = uint8_t(group >> (24 - 8 * i));
    }
    return made;
}

void floorAscii85(benchmark::State& state) {
    const Streams& s = streams();
    std::vector<uint8_t> out(s.deflated.size() + 8);
    for (auto _ : state) benchmark::DoNotOptimize(plainAscii85(s.text, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide);
}

// zlib's inflate of the whole stream into a window of one row, as a streaming reader would take it.
void floorInflate(benchmark::State& state) {
    const Streams& s = streams();
    std::vector<uint8_t> row(kSide);
    for (auto _ : state) {
        // The stream state is set up anew in each iteration, because an inflate runs through its
        // input once.
        z_stream zlib = {};
        inflateInit(&zlib);
        zlib.next_in = const_cast<Bytef*>(s.deflated.data());
        zlib.avail_in = uInt(s.deflated.size());
        int status = Z_OK;
        // Each call overwrites the same row. Any status but Z_OK leaves the loop, and only
        // Z_STREAM_END counts as success.
        while (status == Z_OK) {
            zlib.next_out = row.data();
            zlib.avail_out = kSide;
            status = inflate(&zlib, Z_NO_FLUSH);
            benchmark::DoNotOptimize(row.data());
        }
        if (status != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&zlib);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide);
}

void chainAscii85Flate(benchmark::State& state) {
    const Streams& s = streams();
    std::vector<uint8_t> row(kSide);
    // The filters stand in decoding order: the ASCII85 text is undone first, and its bytes feed
    // Flate.
    const ChainLink filters[] = {{FilterKind::Ascii85, FilterParams()}, {FilterKind::Flate, FilterParams()}};
    for (auto _ : state) {
        // Input and chain are rebuilt in each iteration to start again at the head of the text, so
        // opening and closing them is part of the measured time.
        ByteInput input;
        startMemoryInput(&input, s.text.data(), uint32_t(s.text.size()));
        DecodeChain* chain = nullptr;
        openDecodeChain(&input, filters, 2, &chain);
        for (uint32_t y = 0; y < kSide; ++y) {
            uint32_t delivered = 0;
            if (readDecoded(chain, row.data(), kSide, &delivered) != 1) state.SkipWithError("chain failed");
            benchmark::DoNotOptimize(row.data());
        }
        closeDecodeChain(chain);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSide) * kSide);
}

BENCHMARK(floorAscii85)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(floorInflate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(chainAscii85Flate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
