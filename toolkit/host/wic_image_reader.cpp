// PNG and TIFF input on Windows through the Windows Imaging Component: the first frame converted to
// 32-bit BGRA (files of 16 bits a sample to 16-bit grey, 48-bit RGB or 64-bit RGBA) and handed over one
// row at a time, as grey when the file's pixels are grey.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/host/host_limits.h"
#include "toolkit/host/pixel_conversion.h"
#include "toolkit/host/png_reader.h"
#include "toolkit/host/tiff_reader.h"
#include "toolkit/host/wic_file_stream.h"
#include "toolkit/host/wic_support.h"

namespace {

const GUID* const kGreyFormats[] = {
    &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat2bppGray,  &GUID_WICPixelFormat4bppGray,
    &GUID_WICPixelFormat8bppGray,   &GUID_WICPixelFormat16bppGray,
};
const GUID* const kIndexedFormats[] = {
    &GUID_WICPixelFormat1bppIndexed,
    &GUID_WICPixelFormat2bppIndexed,
    &GUID_WICPixelFormat4bppIndexed,
    &GUID_WICPixelFormat8bppIndexed,
};

// Files of 16 bits a sample are read at 16 bits and scaled to 8 by the host, rounded as libpng and the
// PNM reader round, so that every target hands the module the same samples.
enum class RowLayout { Bgra32, Grey16, Rgb48, Rgba64 };

struct WideFormat {
    const GUID* file;
    const GUID* read;
    RowLayout layout;
};

const WideFormat kWideFormats[] = {
    {&GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat16bppGray, RowLayout::Grey16},
    {&GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat48bppRGB, RowLayout::Rgb48},
    {&GUID_WICPixelFormat48bppBGR, &GUID_WICPixelFormat48bppRGB, RowLayout::Rgb48},
    {&GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat64bppRGBA, RowLayout::Rgba64},
    {&GUID_WICPixelFormat64bppBGRA, &GUID_WICPixelFormat64bppRGBA, RowLayout::Rgba64},
};

template <size_t n>
bool isOneOf(const GUID& format, const GUID* const (&formats)[n]) {
    for (const GUID* known : formats)
        if (IsEqualGUID(format, *known)) return true;
    return false;
}

class WicReader : public ImageReader {
public:
    explicit WicReader(std::FILE* file) : file_(file) {}

    ~WicReader() override {
        // The codecs hold references to the stream until they go: release in reverse order of making.
        releaseAndClear(converted_);
        releaseAndClear(frame_);
        releaseAndClear(decoder_);
        releaseAndClear(stream_);
        releaseAndClear(factory_);
        std::fclose(file_);
    }

    bool start() {
        factory_ = createWicFactory();
        if (factory_ == nullptr) return fail("the Windows Imaging Component is not available");
        if (!pngFrameFits()) return false;
        stream_ = createFileIStream(file_);
        if (stream_ == nullptr) return fail("not enough memory");
        if (FAILED(factory_->CreateDecoderFromStream(stream_, nullptr, WICDecodeMetadataCacheOnDemand, &decoder_)) ||
            FAILED(decoder_->GetFrame(0, &frame_)))
            return fail("damaged or unsupported image file (the Windows Imaging Component cannot decode it)");
        UINT width = 0, height = 0;
        WICPixelFormatGUID format;
        if (FAILED(frame_->GetSize(&width, &height)) || FAILED(frame_->GetPixelFormat(&format)))
            return fail("damaged image file");
        if (width == 0 || height == 0 || width > UINT(kMaxImageSide) || height > UINT(kMaxImageSide))
            return fail("unsupported image size");
        width_ = int32_t(width);
        height_ = int32_t(height);
        // The TIFF decoder holds a whole strip (a single-strip file: the frame) from the first row on.
        if (!frameFits(uint64_t(width), uint64_t(height), bitsPerPixel(format))) return false;
        channels_ = isOneOf(format, kGreyFormats) || (isOneOf(format, kIndexedFormats) && paletteIsGrey()) ? 1 : 3;
        for (const WideFormat& wide : kWideFormats) {
            if (IsEqualGUID(format, *wide.file) && SUCCEEDED(WICConvertBitmapSource(*wide.read, frame_, &converted_)))
                layout_ = wide.layout;
        }
        // Everything else, and a wide format the component cannot give as such, comes as 8-bit BGRA.
        if (converted_ == nullptr && FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame_, &converted_)))
            return fail("unsupported pixel format (the Windows Imaging Component cannot convert it)");
        static const size_t kPixelBytes[] = {4, 2, 6, 8};
        row_.resize(size_t(width) * kPixelBytes[int(layout_)]);
        return true;
    }

    bool readRow(uint8_t* samples) override {
        if (next_ >= height_) return fail("the image has no more rows");
        const WICRect rect = {0, next_, width_, 1};
        if (FAILED(converted_->CopyPixels(&rect, UINT(row_.size()), UINT(row_.size()), row_.data())))
            return fail("damaged image file (the Windows Imaging Component cannot decode its rows)");
        ++next_;
        if (layout_ != RowLayout::Bgra32) {
            // WIC's samples are little-endian, as this machine's: grey, or red, green, blue (and alpha).
            const uint16_t* wide = reinterpret_cast<const uint16_t*>(row_.data());
            const size_t stride = layout_ == RowLayout::Grey16 ? 1 : layout_ == RowLayout::Rgb48 ? 3 : 4;
            for (int32_t x = 0; x < width_; ++x) {
                for (int32_t c = 0; c < channels_; ++c)
                    samples[size_t(x) * size_t(channels_) + size_t(c)] =
                        scaleSample(wide[size_t(x) * stride + size_t(c)], 65535);
            }
            return true;
        }
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* bgra = row_.data() + size_t(x) * 4;
            if (channels_ == 1) {
                samples[x] = bgra[0];
            } else {
                samples[size_t(x) * 3] = bgra[2];
                samples[size_t(x) * 3 + 1] = bgra[1];
                samples[size_t(x) * 3 + 2] = bgra[0];
            }
        }
        return true;
    }

private:
    // A frame the component would hold is refused, before decoding, when it passes the host's bound.
    bool frameFits(uint64_t width, uint64_t height, uint64_t bitsPerPixel) {
        const uint64_t frameBytes = (width * bitsPerPixel + 7) / 8 * height;
        if (frameBytes <= kMaxDecodedFrameBytes) return true;
        return fail("the decoded image would take " + std::to_string(frameBytes >> 20) + " MB, more than the " +
                    std::to_string(kMaxDecodedFrameBytes >> 20) +
                    " MB the Windows Imaging Component may hold here; convert it to PGM or PPM first");
    }

    // The PNG decoder decodes the whole frame as the file is opened, so its size comes from the header
    // chunk first: the decoded pixels at the file's depth, grey with alpha widened to four channels.
    bool pngFrameFits() {
        unsigned char start[26] = {};
        const size_t got = std::fread(start, 1, sizeof start, file_);
        std::rewind(file_);
        if (got < sizeof start || start[0] != 0x89 || std::memcmp(start + 12, "IHDR", 4) != 0) return true;
        const auto big = [&](int at) {
            return uint64_t(start[at]) << 24 | uint64_t(start[at + 1]) << 16 | uint64_t(start[at + 2]) << 8 |
                   start[at + 3];
        };
        static const uint64_t kChannelsOfColourType[] = {1, 0, 3, 1, 4, 0, 4};
        const uint64_t channels = start[25] < 7 ? kChannelsOfColourType[start[25]] : 0;
        return frameFits(big(16), big(20), (channels == 0 ? 4 : channels) * start[24]);
    }

    // The bits of one pixel as the file's frame decodes; 32 (the BGRA it is converted to) when the
    // component does not say.
    uint32_t bitsPerPixel(const WICPixelFormatGUID& format) {
        IWICComponentInfo* component = nullptr;
        IWICPixelFormatInfo* info = nullptr;
        UINT bits = 0;
        if (SUCCEEDED(factory_->CreateComponentInfo(format, &component)) &&
            SUCCEEDED(component->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(&info))))
            info->GetBitsPerPixel(&bits);
        releaseAndClear(info);
        releaseAndClear(component);
        return bits == 0 ? 32 : bits;
    }

    bool paletteIsGrey() {
        IWICPalette* palette = nullptr;
        bool grey = false;
        if (SUCCEEDED(factory_->CreatePalette(&palette)) && SUCCEEDED(frame_->CopyPalette(palette))) {
            WICColor colours[256];
            UINT count = 0;
            if (SUCCEEDED(palette->GetColors(256, colours, &count))) {
                grey = true;
                for (UINT i = 0; i < count && grey; ++i) {
                    const WICColor c = colours[i];
                    grey = ((c >> 16) & 0xFF) == ((c >> 8) & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
                }
            }
        }
        releaseAndClear(palette);
        return grey;
    }

    std::FILE* file_;
    IWICImagingFactory* factory_ = nullptr;
    IStream* stream_ = nullptr;
    IWICBitmapDecoder* decoder_ = nullptr;
    IWICBitmapFrameDecode* frame_ = nullptr;
    IWICBitmapSource* converted_ = nullptr;
    RowLayout layout_ = RowLayout::Bgra32;
    std::vector<uint8_t> row_;
    int32_t next_ = 0;
};

std::unique_ptr<ImageReader> openWicReader(std::FILE* file, std::string* error) {
    return startedReader(std::unique_ptr<WicReader>(new WicReader(file)), error);
}

}  // namespace

std::unique_ptr<ImageReader> openPngReader(std::FILE* file, std::string* error) { return openWicReader(file, error); }
std::unique_ptr<ImageReader> openTiffReader(std::FILE* file, std::string* error) { return openWicReader(file, error); }
