// Sample arithmetic shared by the readers and the load and save callbacks.
#pragma once

#include <cstdint>

// A sample of 0..maxValue on the 0..255 scale, rounded to nearest.
inline uint8_t scaleSample(uint32_t value, uint32_t maxValue) {
    if (maxValue == 255) return uint8_t(value);
    return uint8_t((uint64_t(value) * 255 + maxValue / 2) / maxValue);
}

// Luma with the usual weights 0.299, 0.587 and 0.114, rounded to nearest.
inline uint8_t lumaGrey(uint8_t red, uint8_t green, uint8_t blue) {
    return uint8_t((299u * red + 587u * green + 114u * blue + 500u) / 1000u);
}

// PostScript's own CMYK to RGB rule: each colour is 1 - min(1, its ink + black).
inline uint8_t inkToColour(uint8_t ink, uint8_t black) {
    const uint32_t total = uint32_t(ink) + black;
    return uint8_t(total >= 255 ? 0 : 255 - total);
}
