#include "toolkit/host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>

#include "toolkit/host/system_reason.h"

namespace {

// libpng's fatal error handler must not return: keep the message and go back to the call's setjmp.
void keepErrorAndJump(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = std::string("cannot write the PNG file: ") + message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng's own writer says only "Write Error"; this one tells the system's reason (a full disk, say).
void writeToFile(png_structp png, png_bytep data, size_t length) {
    if (std::fwrite(data, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, std::strerror(errno));
}

class PngWriter : public ImageWriter {
public:
    explicit PngWriter(std::FILE* file) : file_(file) {}

    ~PngWriter() override {
        png_destroy_write_struct(&png_, &pngInfo_);
        if (file_ != nullptr) std::fclose(file_);
    }

    int32_t preferredChannels() const override { return 0; }

    bool begin(int32_t width, int32_t height, int32_t channels) override {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, keepErrorAndJump, ignoreWarning);
        if (png_ == nullptr) return fail("not enough memory for the PNG encoder");
        pngInfo_ = png_create_info_struct(png_);
        if (pngInfo_ == nullptr) return fail("not enough memory for the PNG encoder");
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_write_fn(png_, file_, writeToFile, nullptr);
        // libpng refuses images of more than a million rows or columns unless told otherwise; the
        // format itself takes 2^31 - 1 of each, which every image the module gives stays within.
        png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        png_set_IHDR(png_, pngInfo_, png_uint_32(width), png_uint_32(height), 8,
                     channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, pngInfo_);
        return true;
    }

    bool writeRow(const uint8_t* samples) override {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_row(png_, samples);
        return true;
    }

    bool finish() override {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, nullptr);
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        const int flushError = errno;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (flushed && closed) return true;
        if (!flushed) errno = flushError;
        error_ = "cannot write: " + runtimeErrorText(errno);
        return false;
    }

private:
    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop pngInfo_ = nullptr;
};

}  // namespace

std::unique_ptr<ImageWriter> createPngWriter(std::FILE* file) {
    return std::unique_ptr<ImageWriter>(new PngWriter(file));
}
