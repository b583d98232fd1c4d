/*
 * Reads a TIFF with separate planes row by row through the filter's strip decoder and gives the
 * host byte samples. The opener hands its kernel handle to a reader, whose start() must succeed
 * before readRow(), since it sizes the buffers and opens the strip state. Each row goes from the
 * strips to stripRow_, is converted into delivered_ in the filter's packed form, then widened for
 * the caller.
 */
#include "toolkit/host/planar_tiff_reader.h"

#include <vector>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "toolkit/tiff/decoded_rows.h"
#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/strip_decoder.h"
#include "toolkit/tiff/strip_rows.h"

namespace {

class PlanarTiffReader : public ImageReader {
public:
    explicit PlanarTiffReader(int32_t handle) : handle_(handle) {}

    ~PlanarTiffReader() override {
        // Also runs after a start() that stopped early, with rows_ still zeroed.
        closeStripRows(&rows_);
        KernelClose(handle_);
    }

    // False when the file is not one to read here (the message is then empty) or cannot be read.
    bool start() {
        if (!openKernelStream(handle_, &stream_)) return false;
        TiffDirectory d;
        // An unreadable directory or interleaved samples leave the message empty, so the caller
        // can try another reader.
        if (!readFirstDirectory(&stream_, &d) || !d.separatePlanes) return false;
        if (d.tiled || !stripDecoderReads(d.compression))
            return fail("TIFF with separate planes, tiled or of this compression, is not read on Windows");
        decoded_ = expectedRows(d);
        bitsPerPixel_ = deliveredBitsPerPixel(d);
        width_ = int32_t(d.width);
        height_ = int32_t(d.height);
        channels_ = bitsPerPixel_ == 24 ? 3 : 1;
        if (decoded_.colour == TiffColour::Palette || width_ > kMaxImageSide || height_ > kMaxImageSide)
            return fail("unsupported TIFF image");
        // Held in members because strips are still decoded after start() returns.
        source_ = StripSource{&stream_, d};
        if (openStripRows(&rows_, d, decodeStrip, &source_) != ResultSuccess) return fail("not enough memory");
        stripRow_.resize(size_t(decodedRowBytes(decoded_, d.width)));
        // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
        delivered_.resize((size_t(width_) * size_t(bitsPerPixel_) + 7) / 8);
        return true;
    }

    bool readRow(uint8_t* samples) override {
        if (next_ >= height_) return fail("the image has no more rows");
        if (readStripRow(&rows_, uint32_t(next_), stripRow_.data()) != ResultSuccess)
            return fail("damaged TIFF file: a strip cannot be decoded");
        ++next_;
        convertRow(decoded_, uint32_t(width_), stripRow_.data(), delivered_.data());
        // The filter's rows keep 1- and 4-bit grey packed, as levels of the grey ramp; the host's are bytes.
        for (int32_t x = 0; x < width_ * channels_; ++x) {
            const size_t i = size_t(x);
            if (bitsPerPixel_ == 1) {
                // The leftmost pixel is the highest bit: sample 0 is bit 7.
                samples[i] = (delivered_[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
            } else if (bitsPerPixel_ == 4) {
                // The even sample is the high half; 17 is 255 / 15, so level 10 becomes 170.
                samples[i] = uint8_t(((delivered_[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF) * 17);
            } else {
                samples[i] = delivered_[i];
            }
        }
        return true;
    }

private:
    int32_t handle_;
    KernelStream stream_{};
    StripSource source_{};
    StripRows rows_{};
    DecodedRows decoded_{};
    int32_t bitsPerPixel_ = 8;
    std::vector<uint8_t> stripRow_;
    std::vector<uint8_t> delivered_;
    int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ImageReader> openPlanarTiffReader(const std::string& path, std::string* error) {
    error->clear();
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
    if (handle < 0) return nullptr;
    // From here the reader owns the handle, and its destructor closes it when start() fails.
    std::unique_ptr<PlanarTiffReader> reader(new PlanarTiffReader(handle));
    if (reader->start()) return reader;
    *error = reader->error();
    return nullptr;
}
