// The shared benchmark inputs.
#include "bench_data.h"

#include <cstdio>

#include <unistd.h>

// Builds repeatable benchmark inputs, hex text in memory and a PostScript file on disk. The seed
// is fixed, so each run gets the same digits. The file functions are linked only by the path,
// which comes back even when the file cannot be created; the size query then gives 0.
std::vector<uint8_t> writerHexText(int32_t width, int32_t height) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::vector<uint8_t> text;
    text.reserve(size_t(width) * size_t(height) * 2 + size_t(height) * (size_t(width) / 60 + 1) * 2);
    uint32_t seed = 7;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t byte = uint8_t(seed >> 24);
            text.push_back(uint8_t(kDigits[byte >> 4]));
            text.push_back(uint8_t(kDigits[byte & 15]));
            if ((x + 1) % 60 == 0 || x + 1 == width) {
                text.push_back('\r');
                text.push_back('\n');
            }
        }
        // A width divisible by 60 has already ended its last full line, so an empty line closes
        // the row: width 120 gives two full lines and a blank one.
        if (width % 60 == 0) {
            text.push_back('\r');
            text.push_back('\n');
        }
    }
    return text;
}

std::string writePrologueFile(size_t bytes, int32_t definitions) {
    const std::string path = "/tmp/zpeps-prologue-bench-" + std::to_string(long(getpid())) + ".ps";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return path;
    std::fputs("%!PS-Adobe-3.0\r\n", file);
    for (int32_t i = 0; i < definitions; ++i) std::fprintf(file, "/x%d %d def\r\n", i, i);
    const std::string line = "/x 12 def 10 20 moveto 30 40 lineto stroke\r\n";
    // The size is tested before each 44-byte line, so the body may overshoot: bytes = 100 writes
    // three lines, 132 bytes.
    for (size_t written = 0; written < bytes; written += line.size()) std::fputs(line.c_str(), file);
    std::fputs("showpage\r\n", file);
    std::fclose(file);
    return path;
}

int64_t fileBytes(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    std::fseek(file, 0, SEEK_END);
    const int64_t size = std::ftell(file);
    std::fclose(file);
    return size;
}
