// Reading a file the way a host calls the wider pair: fltInfoEx, then fltLoadEx with that description,
// and what came back: the result codes, the description, the bitmap's depth and palette, every row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"

struct WideRun {
    int32_t infoResult = 0;
    int32_t loadResult = 0;
    FltFileInfo info = {};
    int32_t bitsPerPixel = 0;      // as the bitmap was set up
    std::vector<uint8_t> palette;  // blue, green, red, 0 per entry
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int32_t> rowFlags;
    int32_t rowOrder = -1;
};

// A PostScript text from lines joined with CR LF, after an EPS header line.
std::string psFile(const std::vector<std::string>& lines);
// Reads the file's bytes through the wider pair (letter: through fltInfo and fltLoad); the load runs only
// when the description succeeded. stopAtRow: the row callback answers 0 there.
WideRun readWide(const std::string& bytes, bool letter = false, int32_t stopAtRow = -1);
// A damaged or hostile file: fltInfoEx gives infoResult, and when that is success the load gives
// loadResult after exactly rowsBefore rows; never other pixels, and nothing is held afterwards.
struct DamagedCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t infoResult;
    int32_t loadResult;
    size_t rowsBefore;
};
void expectDamagedCase(const DamagedCase& c);

// The rows as one byte string of hex digits, rows split by '|', for compact expectations.
std::string hexRows(const WideRun& run);
