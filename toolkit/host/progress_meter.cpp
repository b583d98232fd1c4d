#include "toolkit/host/progress_meter.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(_WIN32)
// A console, not any character device: the C run-time's _isatty also says yes for the null device, and
// every progress line would then be written for nobody.
bool isTerminal(std::FILE* stream) {
    if (stream == nullptr) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}
#else
bool isTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) != 0; }
#endif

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
    // One write for the whole text: on an unbuffered stream the formatted print may write it a
    // character at a time, each a system call.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "\r%s %3d%%", meter->label, int(percent));
    if (length <= 0) return;
    std::fwrite(text, 1, size_t(length) < sizeof text ? size_t(length) : sizeof text - 1, meter->stream);
    std::fflush(meter->stream);
}

void endProgress(ProgressMeter* meter) {
    if (meter->stream != nullptr && meter->shownPercent >= 0) std::fputc('\n', meter->stream);
    meter->stream = nullptr;
}
