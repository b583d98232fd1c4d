// The row decoder on its own: digit values, skipped bytes, and rows continued over several stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "psread/hex_decoder.h"

namespace {

std::vector<uint8_t> decodeRow(const std::string& data, size_t bytesPerRow) {
    std::vector<uint8_t> row(bytesPerRow, 0xEE);
    uint64_t digits = 0;
    decodeHexDigits(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), row.data(), &digits,
                    bytesPerRow * 2);
    return row;
}

struct DigitCase {
    const char* name;
    std::string data;
    std::vector<uint8_t> row;
};

const DigitCase kDigitCases[] = {
    {"upper-case digits", "00 7F\r\nFF", {0x00, 0x7F, 0xFF}},
    {"lower-case digits", "ab cd ef", {0xAB, 0xCD, 0xEF}},
    {"mixed case", "aF Fa 9b", {0xAF, 0xFA, 0x9B}},
    {"pair split by a line end", "1\r\n2 3\n4 5 6", {0x12, 0x34, 0x56}},
    // Other bytes count as digits with the upper-case rule's value, kept to 8 bits.
    {"tab takes a digit's place", "\t1 1\t G0", {0x91, 0xD9, 0x00}},
    {"letters beyond F", "1G 1g 1Z", {0x10, 0x30, 0x33}},
};

TEST(HexDecoder, DecodesEachCase) {
    for (const DigitCase& c : kDigitCases) {
        EXPECT_EQ(decodeRow(c.data, c.row.size()), c.row) << c.name;
    }
}

// A row continues where the last stretch ended; the decoder stops at the row's last digit.
TEST(HexDecoder, ContinuesARowAcrossStretches) {
    const std::string data = "A\r\nB C\nD EF 99";
    for (size_t stretch = 1; stretch <= data.size(); ++stretch) {
        std::vector<uint8_t> row(3, 0xEE);
        uint64_t digits = 0;
        size_t used = 0;
        while (digits < 6 && used < data.size()) {
            const size_t count = std::min(stretch, data.size() - used);
            used += decodeHexDigits(reinterpret_cast<const uint8_t*>(data.data()) + used, uint32_t(count), row.data(),
                                    &digits, 6);
        }
        EXPECT_EQ(row, (std::vector<uint8_t>{0xAB, 0xCD, 0xEF})) << "stretch " << stretch;
        EXPECT_EQ(used, data.find("EF") + 2) << "stretch " << stretch;
    }
}

}  // namespace
