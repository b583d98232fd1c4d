// PNG and TIFF output on Windows through the Windows Imaging Component: 8-bit grey or 24-bit colour,
// each row handed to the encoder as it arrives.
#include <cerrno>
#include <string>
#include <vector>

#include "toolkit/host/system_reason.h"

#include "toolkit/host/png_writer.h"
#include "toolkit/host/tiff_writer.h"
#include "toolkit/host/wic_file_stream.h"
#include "toolkit/host/wic_support.h"

namespace {

class WicWriter : public ImageWriter {
public:
    WicWriter(std::FILE* file, const GUID& container) : file_(file), container_(container) {}

    ~WicWriter() override {
        releaseCodec();
        if (file_ != nullptr) std::fclose(file_);
    }

    int32_t preferredChannels() const override { return 0; }

    bool begin(int32_t width, int32_t height, int32_t channels) override {
        const bool tiff = IsEqualGUID(container_, GUID_ContainerFormatTiff);
        factory_ = createWicFactory();
        if (factory_ == nullptr) return fail("the Windows Imaging Component is not available");
        stream_ = createFileIStream(file_, &writeError_);
        if (stream_ == nullptr) return fail("not enough memory");
        IPropertyBag2* options = nullptr;
        if (FAILED(factory_->CreateEncoder(container_, nullptr, &encoder_)) ||
            FAILED(encoder_->Initialize(stream_, WICBitmapEncoderNoCache)) ||
            FAILED(encoder_->CreateNewFrame(&frame_, &options)))
            return failAndRelease(options, "the Windows Imaging Component cannot start the file");
        if (tiff) {
            // The same compression as the other targets' TIFF files; an encoder without it writes its own.
            PROPBAG2 option = {};
            option.pstrName = const_cast<LPOLESTR>(L"TiffCompressionMethod");
            VARIANT value = {};
            value.vt = VT_UI1;
            value.bVal = WICTiffCompressionLZWHDifferencing;
            options->Write(1, &option, &value);
        }
        const WICPixelFormatGUID wanted = channels == 3 ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat8bppGray;
        WICPixelFormatGUID format = wanted;
        if (FAILED(frame_->Initialize(options)) || FAILED(frame_->SetSize(UINT(width), UINT(height))) ||
            FAILED(frame_->SetPixelFormat(&format)) || !IsEqualGUID(format, wanted))
            return failAndRelease(options, "the Windows Imaging Component cannot write this image");
        releaseAndClear(options);
        channels_ = channels;
        longestSide_ = width > height ? width : height;
        row_.resize(size_t(width) * size_t(channels));
        return true;
    }

    bool writeRow(const uint8_t* samples) override {
        const size_t bytes = row_.size();
        if (channels_ == 3) {
            for (size_t i = 0; i < bytes; i += 3) {
                row_[i] = samples[i + 2];
                row_[i + 1] = samples[i + 1];
                row_[i + 2] = samples[i];
            }
        } else {
            row_.assign(samples, samples + bytes);
        }
        if (FAILED(frame_->WritePixels(1, UINT(bytes), UINT(bytes), row_.data()))) return failWriting();
        return true;
    }

    bool finish() override {
        const bool encoded = SUCCEEDED(frame_->Commit()) && SUCCEEDED(encoder_->Commit());
        releaseCodec();
        errno = 0;
        SetLastError(0);
        const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
        if (!written && writeError_ == 0) writeError_ = errnoOfFailedWrite();
        const bool closed = std::fclose(file_) == 0;
        if (!closed && writeError_ == 0) writeError_ = errnoOfFailedWrite();
        file_ = nullptr;
        return (encoded && written && closed) || failWriting();
    }

private:
    // The system's reason when the stream saw a write fail; the encoder says no more than that it failed.
    bool failWriting() {
        if (writeError_ != 0) return fail("cannot write: " + runtimeErrorText(writeError_));
        // Wine's PNG encoder is libpng with its default limits, which it does not lift.
        if (IsEqualGUID(container_, GUID_ContainerFormatPng) && longestSide_ > kLibpngDefaultSide)
            return fail("the Windows Imaging Component cannot write a PNG of more than " +
                        std::to_string(kLibpngDefaultSide) + " rows or columns here; write TIFF or PNM");
        return fail("the Windows Imaging Component cannot write the output file");
    }

    static constexpr int32_t kLibpngDefaultSide = 1000000;

    bool failAndRelease(IPropertyBag2*& options, const char* message) {
        releaseAndClear(options);
        return fail(message);
    }

    // The codecs hold references to the stream until they go: release in reverse order of making.
    void releaseCodec() {
        releaseAndClear(frame_);
        releaseAndClear(encoder_);
        releaseAndClear(stream_);
        releaseAndClear(factory_);
    }

    std::FILE* file_;
    GUID container_;
    IWICImagingFactory* factory_ = nullptr;
    IStream* stream_ = nullptr;
    IWICBitmapEncoder* encoder_ = nullptr;
    IWICBitmapFrameEncode* frame_ = nullptr;
    int32_t channels_ = 1;
    std::vector<uint8_t> row_;
    int writeError_ = 0;  // errno of the first write the stream could not complete
    int32_t longestSide_ = 0;
};

}  // namespace

std::unique_ptr<ImageWriter> createPngWriter(std::FILE* file) {
    return std::unique_ptr<ImageWriter>(new WicWriter(file, GUID_ContainerFormatPng));
}
std::unique_ptr<ImageWriter> createTiffWriter(std::FILE* file) {
    return std::unique_ptr<ImageWriter>(new WicWriter(file, GUID_ContainerFormatTiff));
}
