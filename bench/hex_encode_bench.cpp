// Speed of each path of the row encoder turning a 6000-byte row into the writer's 60-byte lines, in bytes of hex
// digits a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "epswrite/hex_digits_paths.h"

namespace {

void encodeWriterLines(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0));
    const VectorPath path = VectorPath(state.range(1));
    const uint32_t lineBytes = 60;
    std::vector<uint8_t> row(width);
    for (uint32_t i = 0; i < width; ++i) row[i] = uint8_t(i * 2654435761u >> 13);
    char line[2 * 60 + 3];
    for (auto _ : state) {
        for (uint32_t start = 0; start < width; start += lineBytes) {
            const uint32_t count = width - start < lineBytes ? width - start : lineBytes;
            benchmark::DoNotOptimize(appendHexDigitsWith(path, row.data() + start, count, line));
            benchmark::ClobberMemory();
        }
    }
    const double digits = double(state.iterations()) * double(width) * 2;
    state.SetBytesProcessed(int64_t(digits));
    state.counters["GB_per_s"] = benchmark::Counter(digits / 1e9, benchmark::Counter::kIsRate);
}

// Second argument: the path, 0 scalar, 1 SSE2, 2 AVX2 (the scalar one where the processor lacks it).
BENCHMARK(encodeWriterLines)->ArgsProduct({{6000, 61}, {0, 1, 2}})->ArgNames({"width", "path"});

}  // namespace
