// An output image written one row at a time as the rows arrive, so that a load never holds the image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/host/image_file_error.h"

class ImageWriter : public ImageFileError {
public:
    virtual ~ImageWriter() = default;
    // The channels this output takes: 1 (grey), 3 (RGB) or 0 for whatever the image has.
    virtual int32_t preferredChannels() const = 0;
    // Writes the header; channels is 1 or 3.
    virtual bool begin(int32_t width, int32_t height, int32_t channels) = 0;
    // Writes one row of width × channels 8-bit samples.
    virtual bool writeRow(const uint8_t* samples) = 0;
    // Completes the file and closes it; false when anything written did not reach the disk.
    virtual bool finish() = 0;
};

enum class OutputFormat { Pgm, Ppm, Pnm, Png, Tiff };

// The output's format: the one asked for by name ("pgm" grey, "ppm" RGB, "pnm" either, "png" or "tif"
// grey or RGB as the image has it) when requested is not empty, else by the name's extension. A stream (standard
// output, a device) whose name has no such extension gets PNM. False with a message otherwise.
bool chooseOutputFormat(const std::string& name, const std::string& requested, bool stream, OutputFormat* format,
                        std::string* error);
// A writer of format over file, which it closes.
std::unique_ptr<ImageWriter> createImageWriter(OutputFormat format, std::FILE* file);
