/*
 * Streams 8-bit rows through libtiff into an LZW-compressed TIFF. begin opens the TIFF over the
 * stdio file and sets its tags, writeRow passes on one row at a time from the top down, and finish
 * pushes out what libtiff and stdio still hold before it closes both. The calls must come in that
 * order, since the rows are encoded by the tags already set. When a write fails, the system's
 * reason is reported in preference to libtiff's message.
 */
#include "toolkit/host/tiff_writer.h"

#include <cerrno>
#include <string>
#include <vector>

#include "toolkit/host/system_reason.h"
#include "toolkit/host/tiff_file.h"

namespace {

class TiffWriter : public ImageWriter {
public:
    explicit TiffWriter(std::FILE* file) { file_.file = file; }

    ~TiffWriter() override {
        // An abandoned writer is closed here; after finish both pointers are null. libtiff goes
        // first because closing it may still write to the file.
        if (tiff_ != nullptr) TIFFClose(tiff_);
        if (file_.file != nullptr) std::fclose(file_.file);
    }

    int32_t preferredChannels() const override { return 0; }

    bool begin(int32_t width, int32_t height, int32_t channels) override {
        takeTiffWriteError();
        tiff_ = openTiffOverFile(&file_, "w", &error_);
        if (tiff_ == nullptr) return failUnlessTold("cannot start the TIFF file");
        const bool rgb = channels == 3;
        // Rows are packed without padding: 100 RGB pixels take 300 bytes.
        rowBytes_ = size_t(width) * size_t(channels);
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
        TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Strips of about 8 KiB, so that only one of them is held while the rows go out.
        TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
        return true;
    }

    bool writeRow(const uint8_t* samples) override {
        // libtiff's horizontal predictor may work in place, and the row is the caller's.
        row_.assign(samples, samples + rowBytes_);
        if (TIFFWriteScanline(tiff_, row_.data(), rowIndex_++, 0) < 0) return failWriting("cannot write the TIFF file");
        return true;
    }

    bool finish() override {
        // TIFFClose returns nothing, so the flush is what shows whether the last strip and the
        // directory could be written.
        const bool flushed = TIFFFlush(tiff_) == 1;
        TIFFClose(tiff_);
        tiff_ = nullptr;
        const bool written = std::fflush(file_.file) == 0 && !std::ferror(file_.file);
        // Kept at once, because the fclose below may change errno.
        const int flushError = written ? 0 : errno;
        const bool closed = std::fclose(file_.file) == 0;
        file_.file = nullptr;
        if (flushed && written && closed) return true;
        const int reason = takeTiffWriteError();
        if (reason != 0) return fail("cannot write: " + runtimeErrorText(reason));
        // A failed fflush explains more than the fclose after it, so its errno is preferred; EIO
        // stands in when errno is 0.
        return fail("cannot write: " + runtimeErrorText(!written ? flushError : errno != 0 ? errno : EIO));
    }

private:
    // The system's reason when a write failed, else libtiff's own words.
    bool failWriting(const char* otherwise) {
        const int reason = takeTiffWriteError();
        if (reason != 0) {
            error_ = "cannot write: " + runtimeErrorText(reason);
            return false;
        }
        return failUnlessTold(otherwise);
    }

    TiffFile file_;
    TIFF* tiff_ = nullptr;
    size_t rowBytes_ = 0;
    std::vector<uint8_t> row_;
    uint32_t rowIndex_ = 0;
};

}  // namespace

std::unique_ptr<ImageWriter> createTiffWriter(std::FILE* file) {
    return std::unique_ptr<ImageWriter>(new TiffWriter(file));
}
