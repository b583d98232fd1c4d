/*
 * Decodes a TIFF through libtiff into rows of 8-bit grey or RGB samples, handed out from the top
 * down. start must succeed before readRow is called: it checks the size and chooses between
 * unpacking the stored scanlines directly and letting libtiff convert bands of rows to RGBA. Both
 * ways advance the same row counter, so a caller cannot skip or repeat rows.
 */
#include "toolkit/host/tiff_reader.h"

#include <vector>

#include "toolkit/host/host_limits.h"
#include "toolkit/host/pixel_conversion.h"
#include "toolkit/host/tiff_file.h"

namespace {

// The layouts read a row at a time as the file stores them; everything else goes through RGBA.
enum class RowLayout { Grey, Palette, Rgb, Rgba };

class TiffReader : public ImageReader {
public:
    // Takes the file over: from here on the destructor closes it, whether or not start succeeds.
    explicit TiffReader(std::FILE* file) { file_.file = file; }

    // The order matters: the RGBA state refers to the TIFF handle, and the handle reads through
    // the file. TIFFClose leaves the file open, because its close callback does nothing, so it is
    // closed here.
    ~TiffReader() override {
        if (layout_ == RowLayout::Rgba && rgbaStarted_) TIFFRGBAImageEnd(&rgba_);
        if (tiff_ != nullptr) TIFFClose(tiff_);
        std::fclose(file_.file);
    }

    bool start() {
        tiff_ = openTiffOverFile(&file_, "r", &error_);
        if (tiff_ == nullptr) return failUnlessTold("not a TIFF file libtiff can read");
        // A size tag that is absent leaves its zero here, and the check below then refuses the
        // image.
        uint32_t width = 0, height = 0;
        uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
        if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide))
            return fail("unsupported image size");
        width_ = int32_t(width);
        height_ = int32_t(height);
        const bool hasPhotometric = TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
        // Tiles and separate colour planes do not give a whole row of interleaved pixels per
        // scanline, so they are left to the RGBA path.
        const bool rowsAsStored = hasPhotometric && !TIFFIsTiled(tiff_) && planar == PLANARCONFIG_CONTIG;
        const bool wholeBytes = bits_ == 8 || bits_ == 16;
        // Grey below 8 bits is taken only with one sample per pixel; with whole bytes extra
        // samples, such as alpha, are allowed and skipped when rows are read.
        if (rowsAsStored && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
            ((samples_ == 1 && (bits_ == 1 || bits_ == 2 || bits_ == 4)) || (samples_ >= 1 && wholeBytes))) {
            layout_ = RowLayout::Grey;
            whiteIsZero_ = photometric == PHOTOMETRIC_MINISWHITE;
        } else if (rowsAsStored && photometric == PHOTOMETRIC_PALETTE && samples_ == 1 && bits_ <= 8 &&
                   (bits_ == 1 || bits_ == 2 || bits_ == 4 || bits_ == 8)) {
            layout_ = RowLayout::Palette;
            if (!readPalette()) return false;
        } else if (rowsAsStored && photometric == PHOTOMETRIC_RGB && samples_ >= 3 && wholeBytes) {
            layout_ = RowLayout::Rgb;
            channels_ = 3;
        } else {
            return startRgba();
        }
        // libtiff's own scanline size counts the extra samples and the padding of packed rows,
        // which width times channels would miss.
        row_.resize(size_t(TIFFScanlineSize64(tiff_)));
        return !row_.empty() || fail("damaged TIFF file: rows of no size");
    }

    bool readRow(uint8_t* samples) override {
        if (next_ >= uint32_t(height_)) return fail("the image has no more rows");
        if (layout_ == RowLayout::Rgba) return readRgbaRow(samples);
        if (TIFFReadScanline(tiff_, row_.data(), next_, 0) < 0) return failUnlessTold("damaged TIFF file");
        ++next_;
        // Every few megabytes of rows the file's pages go back, so that a large strip is never held.
        decodedSinceRelease_ += row_.size();
        if (decodedSinceRelease_ >= kTiffPagesReleaseBytes) {
            releaseReadPages(&file_);
            decodedSinceRelease_ = 0;
        }
        const uint8_t* row = row_.data();
        for (int32_t x = 0; x < width_; ++x) {
            if (layout_ == RowLayout::Grey) {
                uint8_t grey = sampleAt(row, uint64_t(x) * samples_);
                samples[x] = whiteIsZero_ ? uint8_t(255 - grey) : grey;
            } else if (layout_ == RowLayout::Palette) {
                const uint8_t* colour = palette_[packedAt(row, uint64_t(x))];
                for (int32_t c = 0; c < channels_; ++c) samples[size_t(x) * size_t(channels_) + size_t(c)] = colour[c];
            } else {
                // The step is the stored sample count, not 3: with 4 samples per pixel, pixel 2
                // takes samples 8, 9 and 10 and passes over 11.
                for (int32_t c = 0; c < 3; ++c)
                    samples[size_t(x) * 3 + size_t(c)] = sampleAt(row, uint64_t(x) * samples_ + uint64_t(c));
            }
        }
        return true;
    }

private:
    // Sample i of a row of bits_-bit samples, on the 0..255 scale.
    uint8_t sampleAt(const uint8_t* row, uint64_t i) const {
        if (bits_ == 8) return row[i];
        // libtiff has already put 16-bit samples into the machine's byte order.
        if (bits_ == 16) return scaleSample(reinterpret_cast<const uint16_t*>(row)[i], 65535);
        return scaleSample(packedAt(row, i), (1u << bits_) - 1);
    }

    // Sample i of a row packed below 8 bits, the leftmost in the highest bits of its byte.
    uint32_t packedAt(const uint8_t* row, uint64_t i) const {
        if (bits_ == 8) return row[i];
        const uint64_t bit = i * bits_;
        // With 2-bit samples, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4,
        // then masked with 3.
        return (uint32_t(row[bit / 8]) >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
    }

    // The colour map's 16-bit colours on the 0..255 scale; a grey map gives a grey image.
    bool readPalette() {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_COLORMAP, &red, &green, &blue) != 1)
            return fail("damaged TIFF file: a palette image without a colour map");
        bool grey = true;
        for (uint32_t i = 0; i < (1u << bits_); ++i) {
            palette_[i][0] = scaleSample(red[i], 65535);
            palette_[i][1] = scaleSample(green[i], 65535);
            palette_[i][2] = scaleSample(blue[i], 65535);
            // Compared after scaling, so colours that differ only in their 16-bit form still count
            // as grey. Every entry of the map counts, even one no pixel uses.
            grey = grey && palette_[i][0] == palette_[i][1] && palette_[i][1] == palette_[i][2];
        }
        channels_ = grey ? 1 : 3;
        return true;
    }

    bool startRgba() {
        char message[1024] = "";
        if (!TIFFRGBAImageOK(tiff_, message) || !TIFFRGBAImageBegin(&rgba_, tiff_, 0, message))
            return fail(message[0] != '\0' ? message : "unsupported TIFF layout");
        // Set before the checks that can still fail, so that the destructor ends the RGBA state in
        // those cases too.
        rgbaStarted_ = true;
        layout_ = RowLayout::Rgba;
        // Without this libtiff puts the bottom row first in the raster, and each band would come
        // out upside down.
        rgba_.req_orientation = ORIENTATION_TOPLEFT;
        uint16_t photometric = 0;
        TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
        channels_ = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ? 1 : 3;
        // A band is as tall as the file's tiles or strips, so that each is decoded once.
        uint32_t band = 0;
        if (TIFFIsTiled(tiff_))
            TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &band);
        else
            TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &band);
        // A missing tile length (0) or a strip height beyond the image, as in libtiff's default of
        // one strip for everything, makes the band the whole image.
        bandRows_ = band == 0 || band > uint32_t(height_) ? uint32_t(height_) : band;
        // Multiplied in 64 bits so that the product cannot wrap before it is compared; each pixel
        // takes 4 bytes.
        if (uint64_t(bandRows_) * uint64_t(width_) * 4 > kMaxBandBytes)
            return fail("unsupported TIFF layout: its strips or tiles are too large to convert");
        band_.resize(size_t(bandRows_) * size_t(width_));
        return true;
    }

    bool readRgbaRow(uint8_t* samples) {
        // True on the first call, when all three are 0, and again whenever the band is used up.
        // For 100 rows in bands of 32, bands start at rows 0, 32, 64 and 96, and the last holds
        // only 4.
        if (next_ == bandStart_ + bandFilled_) {
            bandStart_ = next_;
            bandFilled_ = uint32_t(height_) - next_ < bandRows_ ? uint32_t(height_) - next_ : bandRows_;
            rgba_.row_offset = int(bandStart_);
            rgba_.col_offset = 0;
            if (!TIFFRGBAImageGet(&rgba_, band_.data(), uint32_t(width_), bandFilled_))
                return failUnlessTold("damaged TIFF file");
        }
        const uint32_t* pixels = band_.data() + size_t(next_ - bandStart_) * size_t(width_);
        ++next_;
        for (int32_t x = 0; x < width_; ++x) {
            const uint32_t p = pixels[x];
            if (channels_ == 1) {
                // libtiff gives grey images equal red, green and blue, so red alone is the grey
                // value.
                samples[x] = uint8_t(TIFFGetR(p));
            } else {
                samples[size_t(x) * 3] = uint8_t(TIFFGetR(p));
                samples[size_t(x) * 3 + 1] = uint8_t(TIFFGetG(p));
                samples[size_t(x) * 3 + 2] = uint8_t(TIFFGetB(p));
            }
        }
        return true;
    }

    // libtiff keeps this record's address as its client handle, so the reader must not be moved or
    // copied while tiff_ is open.
    TiffFile file_;
    TIFF* tiff_ = nullptr;
    RowLayout layout_ = RowLayout::Grey;
    uint16_t bits_ = 1;
    uint16_t samples_ = 1;
    bool whiteIsZero_ = false;
    uint8_t palette_[256][3] = {};
    std::vector<uint8_t> row_;
    uint64_t decodedSinceRelease_ = 0;
    // The next row to hand out, counted from the top; on the RGBA path it also tells when a new
    // band is due.
    uint32_t next_ = 0;
    TIFFRGBAImage rgba_ = {};
    bool rgbaStarted_ = false;
    // band_ holds image rows bandStart_ up to, but not including, bandStart_ + bandFilled_;
    // bandRows_ is the most it can take.
    uint32_t bandRows_ = 0, bandStart_ = 0, bandFilled_ = 0;
    std::vector<uint32_t> band_;
};

}  // namespace

std::unique_ptr<ImageReader> openTiffReader(std::FILE* file, std::string* error) {
    return startedReader(std::unique_ptr<TiffReader>(new TiffReader(file)), error);
}
