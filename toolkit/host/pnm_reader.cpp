#include "toolkit/host/pnm_reader.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "toolkit/host/host_limits.h"
#include "toolkit/host/pixel_conversion.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Skips blanks and '#' comments, which may stand between any two header fields (and, in the plain
// forms, between samples).
void skipBlanksAndComments(std::FILE* file) {
    int c = std::fgetc(file);
    while (c != EOF) {
        if (c == '#') {
            while (c != EOF && c != '\n' && c != '\r') c = std::fgetc(file);
        } else if (!std::isspace(c)) {
            std::ungetc(c, file);
            return;
        }
        c = std::fgetc(file);
    }
}

// A decimal number of at most 9 digits; false on anything else.
bool readNumber(std::FILE* file, uint32_t* value) {
    skipBlanksAndComments(file);
    int c = std::fgetc(file);
    if (c == EOF || !std::isdigit(c)) return false;
    uint32_t number = 0;
    int digits = 0;
    while (c != EOF && std::isdigit(c)) {
        if (++digits > 9) return false;
        number = number * 10 + uint32_t(c - '0');
        c = std::fgetc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    *value = number;
    return true;
}

class PnmReader : public ImageReader {
public:
    PnmReader(FilePointer file, bool plain, uint32_t maxValue, int32_t width, int32_t height, int32_t channels)
        : file_(std::move(file)), plain_(plain), maxValue_(maxValue) {
        width_ = width;
        height_ = height;
        channels_ = channels;
        if (plain_) return;
        rowBytes_ = size_t(width) * size_t(channels) * (maxValue > 255 ? 2 : 1);
        rowsPerBlock_ = kIoBlockSize / rowBytes_ > 0 ? kIoBlockSize / rowBytes_ : 1;
        rowsLeft_ = size_t(height);
        raw_.resize(rowsPerBlock_ * rowBytes_);
    }

    bool readRow(uint8_t* samples) override {
        const size_t count = size_t(width_) * size_t(channels_);
        return plain_ ? readPlainRow(samples, count) : readBinaryRow(samples, count);
    }

private:
    bool readPlainRow(uint8_t* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            if (!readNumber(file_.get(), &value))
                return fail("the file ends early or holds a sample that is not a number");
            if (value > maxValue_) return fail("a sample is above the file's maxval");
            samples[i] = scaleSample(value, maxValue_);
        }
        return true;
    }

    bool readBinaryRow(uint8_t* samples, size_t count) {
        if (nextInBlock_ == rowsInBlock_ && !readBlock()) return fail("the file ends early");
        const uint8_t* raw = raw_.data() + nextInBlock_ * rowBytes_;
        ++nextInBlock_;
        // Speed: one-byte samples on the full 0..255 scale are already what the module takes.
        if (maxValue_ == 255) {
            std::memcpy(samples, raw, count);
            return true;
        }
        const bool wide = maxValue_ > 255;
        for (size_t i = 0; i < count; ++i) {
            // Two-byte samples are stored most significant byte first.
            const uint32_t value = wide ? uint32_t(raw[2 * i]) << 8 | raw[2 * i + 1] : raw[i];
            if (value > maxValue_) return fail("a sample is above the file's maxval");
            samples[i] = scaleSample(value, maxValue_);
        }
        return true;
    }

    // The next block of whole rows, never reading beyond the image's last row; the rows of a file cut
    // short are delivered up to the last whole one.
    bool readBlock() {
        const size_t wanted = rowsLeft_ < rowsPerBlock_ ? rowsLeft_ : rowsPerBlock_;
        const size_t rows = std::fread(raw_.data(), 1, wanted * rowBytes_, file_.get()) / rowBytes_;
        rowsLeft_ -= rows;
        rowsInBlock_ = rows;
        nextInBlock_ = 0;
        return rows > 0;
    }

    FilePointer file_;
    bool plain_;
    uint32_t maxValue_;
    size_t rowBytes_ = 0;
    size_t rowsPerBlock_ = 0;
    size_t rowsLeft_ = 0;  // rows of the image not yet read from the file
    size_t rowsInBlock_ = 0;
    size_t nextInBlock_ = 0;
    std::vector<uint8_t> raw_;
};

}  // namespace

std::unique_ptr<ImageReader> openPnmReader(std::FILE* rawFile, std::string* error) {
    FilePointer file(rawFile);
    char magic[2] = {};
    if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P') {
        *error = "not a PGM or PPM file";
        return nullptr;
    }
    const bool plain = magic[1] == '2' || magic[1] == '3';
    const bool binary = magic[1] == '5' || magic[1] == '6';
    if (!plain && !binary) {
        *error = std::string("unsupported netpbm kind P") + magic[1] + " (only P2, P3, P5 and P6 are read)";
        return nullptr;
    }
    uint32_t width = 0, height = 0, maxValue = 0;
    if (!readNumber(file.get(), &width) || !readNumber(file.get(), &height) || !readNumber(file.get(), &maxValue)) {
        *error = "damaged PGM/PPM header";
        return nullptr;
    }
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) {
        *error = "unsupported image size " + std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    if (maxValue == 0 || maxValue > 65535) {
        *error = "unsupported maxval " + std::to_string(maxValue);
        return nullptr;
    }
    // Exactly one blank separates the header from binary samples; the plain forms skip blanks anyway. A
    // comment may stand right after the maxval instead ("255# made by ..."): netpbm reads it up to its line
    // end, which is then the blank. A '#' after the blank is a sample.
    int separator = std::fgetc(file.get());
    if (separator == '#') {
        while (separator != EOF && separator != '\n' && separator != '\r') separator = std::fgetc(file.get());
    }
    if (separator == EOF || !std::isspace(separator)) {
        *error = "damaged PGM/PPM header";
        return nullptr;
    }
    const int32_t channels = (magic[1] == '3' || magic[1] == '6') ? 3 : 1;
    return std::unique_ptr<ImageReader>(
        new PnmReader(std::move(file), plain, maxValue, int32_t(width), int32_t(height), channels));
}
