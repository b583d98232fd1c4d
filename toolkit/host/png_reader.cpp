#include "toolkit/host/png_reader.h"

#include <png.h>

#include <csetjmp>

namespace {

// libpng reports a fatal error by calling this, which must not return: the message is kept and control
// goes back to the setjmp of the call in progress.
void keepErrorAndJump(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = std::string("damaged PNG file: ") + message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

class PngReader : public ImageReader {
public:
    explicit PngReader(std::FILE* file) : file_(file) {}

    ~PngReader() override {
        png_destroy_read_struct(&png_, &pngInfo_, nullptr);
        std::fclose(file_);
    }

    // Reads the header and sets the transformations; false with error_ set on failure.
    bool start() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, keepErrorAndJump, ignoreWarning);
        if (png_ == nullptr) return fail("not enough memory for the PNG decoder");
        pngInfo_ = png_create_info_struct(png_);
        if (pngInfo_ == nullptr) return fail("not enough memory for the PNG decoder");
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, file_);
        png_read_info(png_, pngInfo_);
        // Row-by-row reading cannot give the rows of an interlaced image in order without holding the
        // whole image, which this host never does.
        if (png_get_interlace_type(png_, pngInfo_) != PNG_INTERLACE_NONE)
            return fail("interlaced PNG files are not supported");
        png_set_expand(png_);
        png_set_scale_16(png_);
        png_set_strip_alpha(png_);
        png_read_update_info(png_, pngInfo_);
        width_ = int32_t(png_get_image_width(png_, pngInfo_));
        height_ = int32_t(png_get_image_height(png_, pngInfo_));
        channels_ = int32_t(png_get_channels(png_, pngInfo_));
        if (width_ <= 0 || height_ <= 0 || width_ > kMaxImageSide || height_ > kMaxImageSide)
            return fail("unsupported image size");
        if (channels_ != 1 && channels_ != 3) return fail("unsupported PNG colour type");
        return true;
    }

    bool readRow(uint8_t* samples) override {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_row(png_, samples, nullptr);
        return true;
    }

private:
    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop pngInfo_ = nullptr;
};

}  // namespace

std::unique_ptr<ImageReader> openPngReader(std::FILE* file, std::string* error) {
    return startedReader(std::unique_ptr<PngReader>(new PngReader(file)), error);
}
