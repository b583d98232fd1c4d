// A source image read one row at a time, as 8-bit grey or RGB samples, so that a save never holds more
// than a row of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/host/host_limits.h"
#include "toolkit/host/image_file_error.h"

class ImageReader : public ImageFileError {
public:
    virtual ~ImageReader() = default;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // 1 for grey, 3 for RGB.
    int32_t channels() const { return channels_; }
    // Puts the next row, width × channels samples of 0..255, into samples; false with error() set when
    // the file ends early or is damaged.
    virtual bool readRow(uint8_t* samples) = 0;

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 1;
};

// A reader once its start() has read the file's header; null with the reader's message in *error when
// it could not.
template <class Reader>
std::unique_ptr<ImageReader> startedReader(std::unique_ptr<Reader> reader, std::string* error) {
    if (reader->start()) return reader;
    *error = reader->error();
    return nullptr;
}

// Opens a PGM/PPM, PNG or TIFF file, chosen by its first bytes; null with a message in *error when the
// file cannot be read or is of another kind.
std::unique_ptr<ImageReader> openImageReader(const std::string& path, std::string* error);
