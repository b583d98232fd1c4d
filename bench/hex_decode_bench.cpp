// Speed of each path of the row decoder over hex text as our writer lays it out, served in 64 KiB read buffers the
// way the loader serves it, in bytes of hex input a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_data.h"
#include "psread/hex_decoder_paths.h"

namespace {

constexpr uint32_t kReadBufferSize = 64 * 1024;

void decodeWriterRows(benchmark::State& state) {
    const int32_t width = int32_t(state.range(0));
    const VectorPath path = VectorPath(state.range(1));
    // About 2 MB of text: the loader decodes out of a read buffer that its last read has just filled,
    // so the text should come from the caches here too, not from main memory.
    const int32_t height = 1000000 / width;
    const std::vector<uint8_t> text = writerHexText(width, height);
    std::vector<uint8_t> row(size_t(width) * 4 + 16);
    const uint64_t digitsPerRow = uint64_t(width) * 2;
    for (auto _ : state) {
        size_t offset = 0;
        for (int32_t y = 0; y < height; ++y) {
            uint64_t digits = 0;
            while (digits < digitsPerRow) {
                // Each refill ends at the next multiple of the read buffer size.
                const size_t bufferEnd = std::min(text.size(), (offset / kReadBufferSize + 1) * kReadBufferSize);
                offset += decodeHexDigitsWith(path, text.data() + offset, uint32_t(bufferEnd - offset), row.data(),
                                              &digits, digitsPerRow);
            }
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["GB_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(text.size()) / 1e9, benchmark::Counter::kIsRate);
}

// Second argument: the path, 0 scalar, 1 SSE2, 2 AVX2 (the scalar one where the processor lacks it).
BENCHMARK(decodeWriterRows)
    ->ArgsProduct({{6000, 61}, {0, 1, 2}})
    ->ArgNames({"width", "path"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
