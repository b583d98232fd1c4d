// Speed of the statement reader over a long image-free prologue, and of the whole identification of
// such a file with 500 definitions made first, in bytes of file a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_data.h"
#include "filter/entry_points.h"
#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"

namespace {

// Times reading a generated file through the kernel file services, once statement by statement and
// once through fltInfo. Both benchmarks write their file before the timed loop, reopen it in each
// iteration to start from its beginning, and delete it only after its size has been taken for the
// rate.
constexpr size_t kPrologueBytes = 20 * 1000 * 1000;

void reportFileRate(benchmark::State& state, int64_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void readPrologueStatements(benchmark::State& state) {
    const std::string path = writePrologueFile(kPrologueBytes, 0);
    std::vector<char> text(kStatementBufferSize);
    const char endWord[] = "";
    for (auto _ : state) {
        const int32_t file = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
        // The reader's return value alone drives the loop: anything other than 1 ends the pass,
        // and the text is overwritten without being looked at.
        while (readStatement(file, text.data(), endWord) == 1) {
        }
        KernelClose(file);
    }
    // The real size is used because the file exceeds the request: 20,000,000 bytes asked for
    // become 20,000,050 with whole lines, first line and showpage.
    reportFileRate(state, fileBytes(path));
    std::remove(path.c_str());
}

void identifyImageFreeFile(benchmark::State& state) {
    const std::string path = writePrologueFile(size_t(state.range(0)), 500);
    for (auto _ : state) {
        // Fresh zeroed records keep one call's results from reaching the next.
        FltFileInfo info{};
        FltInfoRequest request{};
        request.fileHandle = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
        request.fileInfo = &info;
        benchmark::DoNotOptimize(fltInfo(&request));
        KernelClose(request.fileHandle);
    }
    reportFileRate(state, fileBytes(path));
    std::remove(path.c_str());
}

BENCHMARK(readPrologueStatements)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(identifyImageFreeFile)->Arg(2 * 1000 * 1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
