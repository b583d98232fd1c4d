// A percentage on standard error for large images, shown only when standard error is a terminal.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/host/host_limits.h"

struct ProgressMeter {
    std::FILE* stream = nullptr;  // null: no progress is shown
    const char* label = "";
    int32_t totalRows = 0;
    int32_t shownPercent = -1;
};

// True when stream is a terminal, where a progress line may be redrawn in place.
bool isTerminal(std::FILE* stream);

// Shows progress for this image when stream is a terminal and the image is large; otherwise stays quiet.
void startProgress(ProgressMeter* meter, std::FILE* stream, const char* label, int32_t width, int32_t height);
void showProgress(ProgressMeter* meter, int32_t rowsDone);
// Ends the progress line, if one was shown.
void endProgress(ProgressMeter* meter);
