// Every fixed size of the companion, in one place ("format": fixed by the files read; "ours": a choice
// of this code that decides what loads and what is refused).
#pragma once

#include <cstdint>

// Ours: no strip, tile (stored or decoded), decoded or delivered row may pass this, checked before
// either decoder runs, and libtiff may allocate no single block beyond it. A preview this large is no
// preview, and one from a few compressed bytes would make the host's process hold several times it.
constexpr uint64_t kMaxBlockBytes = uint64_t(16) << 20;
// Ours: samples per pixel beyond this (colour and extras) are refused.
constexpr uint32_t kMaxSamplesPerPixel = 16;
// Format: CMYK has the most colour samples, and so the most planes decoded apart.
constexpr uint32_t kMaxColourSamples = 4;
// Format: a palette of 8-bit indices has 256 entries.
constexpr int32_t kMaxPaletteEntries = 256;
