#include "toolkit/host/progress_meter.h"

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

bool isTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)); }

void startProgress(ProgressMeter* meter, std::FILE* stream, const char* label, int32_t width, int32_t height) {
    *meter = ProgressMeter{};
    if (stream == nullptr || int64_t(width) * int64_t(height) <= kProgressPixelThreshold) return;
    if (!isTerminal(stream)) return;
    meter->stream = stream;
    meter->label = label;
    meter->totalRows = height;
}

void showProgress(ProgressMeter* meter, int32_t rowsDone) {
    if (meter->stream == nullptr || meter->totalRows <= 0) return;
    const int32_t percent = int32_t(int64_t(rowsDone) * 100 / meter->totalRows);
    if (percent == meter->shownPercent) return;
    meter->shownPercent = percent;
    std::fprintf(meter->stream, "\r%s %3d%%", meter->label, int(percent));
    std::fflush(meter->stream);
}

void endProgress(ProgressMeter* meter) {
    if (meter->stream != nullptr && meter->shownPercent >= 0) std::fputc('\n', meter->stream);
    meter->stream = nullptr;
}
