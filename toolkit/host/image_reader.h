// A source image read one row at a time, as 8-bit grey or RGB samples, so that a save never holds more
// than a row of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ImageReader {
public:
    virtual ~ImageReader() = default;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // 1 for grey, 3 for RGB.
    int32_t channels() const { return channels_; }
    // Puts the next row, width × channels samples of 0..255, into samples; false with error() set when
    // the file ends early or is damaged.
    virtual bool readRow(uint8_t* samples) = 0;
    const std::string& error() const { return error_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 1;
    std::string error_;
};

// Opens a PGM/PPM, PNG or TIFF file, chosen by its first bytes; null with a message in *error when the
// file cannot be read or is of another kind.
std::unique_ptr<ImageReader> openImageReader(const std::string& path, std::string* error);

// Images wider or taller than this are refused before anything is allocated for them.
constexpr int32_t kMaxImageSide = 1 << 20;
