// Speed of fltSave writing an 8-bit 6000 × 6000 image whose rows come from memory, in bytes of EPS
// output a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "filter/entry_points.h"

namespace {

// Times complete saves to a temporary file, with callbacks standing in for a host. The address of
// one in-memory image travels through the request as callbackArg1; the prepare callback turns it
// into the state from which the fetch callback recovers the image. That image lives on the
// benchmark's stack and owns all the buffers, so it must outlast every save.
constexpr int32_t kSide = 6000;

struct MemoryImage {
    FltBitmap bitmap{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rowBuffer;
};

// Offers the source bitmap itself as the converted one, so no conversion is timed, and lends out
// the image's own row buffer.
int32_t FLT_CALL prepareView(FltBitmap* bitmap, FltBitmap** converted, int32_t, uint32_t*, uint8_t** rowBuffer, int32_t,
                             HostWord arg1, HostWord, HostWord* state) {
    MemoryImage* image = reinterpret_cast<MemoryImage*>(arg1);
    *converted = bitmap;
    *rowBuffer = image->rowBuffer.data();
    *state = arg1;
    return 1;
}

// rowIndex must lie in 0 to 5999, as nothing checks it; the row buffer must hold kSide bytes.
int32_t FLT_CALL fetchRow(FltBitmap*, FltBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t, HostWord,
                          HostWord, HostWord state) {
    const MemoryImage* image = reinterpret_cast<const MemoryImage*>(state);
    const uint8_t* row = image->pixels.data() + size_t(rowIndex) * size_t(kSide);
    std::copy(row, row + kSide, rowBuffer);
    return 1;
}

// Nothing to free: the view only borrowed what the image owns.
int32_t FLT_CALL releaseView(FltBitmap*, FltBitmap**, uint32_t*, uint8_t**, HostWord*) { return 1; }

long fileSize(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

void writeSixThousandSquare(benchmark::State& state) {
    MemoryImage image;
    image.bitmap.width = image.bitmap.height = kSide;
    image.pixels.resize(size_t(kSide) * size_t(kSide));
    // The product is formed before the shift, so each pixel is bits 13 to 20 of it: pixel 1 gets
    // 187 and pixel 2 gets 119. The content varies yet repeats from run to run.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 2654435761u >> 13);
    image.rowBuffer.resize(kSide);
    const std::string path = "/tmp/zpeps-writer-bench-" + std::to_string(long(getpid())) + ".eps";

    FltSaveRequest request{};
    request.fileName = path.c_str();
    request.bitmap = &image.bitmap;
    request.bitsPerPixel = 8;
    request.callbackArg1 = reinterpret_cast<HostWord>(&image);
    request.prepareCallback = &prepareView;
    request.releaseCallback = &releaseView;
    request.fetchRowCallback = &fetchRow;

    long written = 0;
    for (auto _ : state) {
        if (fltSave(&request) != 1) {
            state.SkipWithError("fltSave failed");
            break;
        }
        // Every iteration saves the same image to the same path, so the last size serves for all
        // of them in the totals. This look-up falls inside the timed loop.
        written = fileSize(path.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * written);
    state.counters["output_MB"] = double(written) / 1e6;
    // Decimal megabytes a second, beside the library's own binary-prefixed bytes_per_second.
    state.counters["MB_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(written) / 1e6, benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}

BENCHMARK(writeSixThousandSquare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
