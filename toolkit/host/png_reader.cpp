#include "toolkit/host/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/host/host_limits.h"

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
        // The host's own limit on a side, not libpng's default of a million rows.
        png_set_user_limits(png_, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
        png_read_info(png_, pngInfo_);
        const bool interlaced = png_get_interlace_type(png_, pngInfo_) != PNG_INTERLACE_NONE;
        if (interlaced) png_set_interlace_handling(png_);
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
        return !interlaced || readWholeImage();
    }

    bool readRow(uint8_t* samples) override {
        if (!image_.empty()) {
            const size_t rowBytes = size_t(width_) * size_t(channels_);
            std::memcpy(samples, image_.data() + size_t(nextRow_++) * rowBytes, rowBytes);
            return true;
        }
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_row(png_, samples, nullptr);
        return true;
    }

private:
    // An interlaced image's rows are complete only after its last pass, so it is decoded whole first, up
    // to a bound; any other PNG streams row by row.
    bool readWholeImage() {
        const uint64_t bytes = uint64_t(width_) * uint64_t(channels_) * uint64_t(height_);
        if (bytes > kMaxHeldImageBytes)
            return fail("an interlaced PNG is decoded whole, and this one would take more than " +
                        std::to_string(kMaxHeldImageBytes >> 20) + " MiB");
        try {
            image_.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            return fail("not enough memory for the interlaced PNG image");
        }
        // Members, not locals: libpng's error jump would skip a local's destructor.
        rowStarts_.resize(size_t(height_));
        for (size_t y = 0; y < rowStarts_.size(); ++y)
            rowStarts_[y] = image_.data() + y * size_t(width_) * size_t(channels_);
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_image(png_, rowStarts_.data());
        return true;
    }

    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop pngInfo_ = nullptr;
    std::vector<uint8_t> image_;  // an interlaced image, decoded whole
    std::vector<png_bytep> rowStarts_;
    int32_t nextRow_ = 0;
};

}  // namespace

std::unique_ptr<ImageReader> openPngReader(std::FILE* file, std::string* error) {
    return startedReader(std::unique_ptr<PngReader>(new PngReader(file)), error);
}
