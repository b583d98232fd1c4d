// PNG and TIFF input on Windows through the Windows Imaging Component: the first frame converted to
// 32-bit BGRA and handed over one row at a time, as grey when the file's pixels are grey.
#include <vector>

#include "toolkit/host/png_reader.h"
#include "toolkit/host/tiff_reader.h"
#include "toolkit/host/wic_file_stream.h"
#include "toolkit/host/wic_support.h"

namespace {

const GUID* const kGreyFormats[] = {
    &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat4bppGray,
    &GUID_WICPixelFormat8bppGray,   &GUID_WICPixelFormat16bppGray,
};
const GUID* const kIndexedFormats[] = {
    &GUID_WICPixelFormat1bppIndexed,
    &GUID_WICPixelFormat2bppIndexed,
    &GUID_WICPixelFormat4bppIndexed,
    &GUID_WICPixelFormat8bppIndexed,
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
        channels_ = isOneOf(format, kGreyFormats) || (isOneOf(format, kIndexedFormats) && paletteIsGrey()) ? 1 : 3;
        if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame_, &converted_)))
            return fail("unsupported pixel format (the Windows Imaging Component cannot convert it)");
        row_.resize(size_t(width) * 4);
        return true;
    }

    bool readRow(uint8_t* samples) override {
        if (next_ >= height_) return fail("the image has no more rows");
        const WICRect rect = {0, next_, width_, 1};
        if (FAILED(converted_->CopyPixels(&rect, UINT(row_.size()), UINT(row_.size()), row_.data())))
            return fail("damaged image file (the Windows Imaging Component cannot decode its rows)");
        ++next_;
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
    bool fail(const char* message) {
        error_ = message;
        return false;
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
    std::vector<uint8_t> row_;
    int32_t next_ = 0;
};

std::unique_ptr<ImageReader> openWicReader(std::FILE* file, std::string* error) {
    std::unique_ptr<WicReader> reader(new WicReader(file));
    if (!reader->start()) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

}  // namespace

std::unique_ptr<ImageReader> openPngReader(std::FILE* file, std::string* error) { return openWicReader(file, error); }
std::unique_ptr<ImageReader> openTiffReader(std::FILE* file, std::string* error) { return openWicReader(file, error); }
