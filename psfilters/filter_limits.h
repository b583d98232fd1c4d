// Every fixed bound of the decode filters, in one place, with why it is what it is.
#pragma once

#include <cstdint>

// No block a filter allocates may pass this; every size is checked against it before the allocation.
constexpr uint32_t kMaxFilterBlock = 16u << 20;
// The window between two filters of a chain: large enough that a fast filter is called rarely.
constexpr uint32_t kLinkBufferSize = 64u << 10;
// A predictor row: PostScript bounds neither Columns nor Colors, we bound the row so two rows fit a block.
constexpr uint32_t kMaxPredictorRow = kMaxFilterBlock / 2 - 1;
// LZW codes are at most 12 bits wide.
constexpr uint32_t kLzwTableSize = 4096;
// What the filters of a chain may hand one another beyond what the reader takes: the decoded data of
// real files pass between filters at most a few times over (ASCII85 text, a fax's worst codes at nine
// bits a pixel); past this slack and ratio the data are a bomb, not an image.
constexpr uint64_t kLinkTrafficSlack = 64u << 20;
constexpr uint64_t kLinkTrafficPerByte = 16;
