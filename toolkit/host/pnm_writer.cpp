#include "toolkit/host/pnm_writer.h"

#include <cerrno>
#include <vector>

#include "toolkit/host/host_limits.h"
#include "toolkit/host/system_reason.h"

namespace {

class PnmWriter : public ImageWriter {
public:
    PnmWriter(std::FILE* file, int32_t channels) : buffer_(kIoBlockSize), file_(file), preferred_(channels) {
        // Nothing has been written to the file yet, as the buffer must be set first.
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    }

    ~PnmWriter() override {
        if (file_ != nullptr) std::fclose(file_);
    }

    int32_t preferredChannels() const override { return preferred_; }

    bool begin(int32_t width, int32_t height, int32_t channels) override {
        rowBytes_ = size_t(width) * size_t(channels);
        if (std::fprintf(file_, "P%c\n%d %d\n255\n", channels == 3 ? '6' : '5', int(width), int(height)) < 0)
            return failWriting();
        return true;
    }

    bool writeRow(const uint8_t* samples) override {
        return std::fwrite(samples, 1, rowBytes_, file_) == rowBytes_ || failWriting();
    }

    bool finish() override {
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        const int flushError = flushed ? 0 : errnoOfFailedWrite();
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (flushed && closed) return true;
        // The first failure is the one to tell.
        return failWriting(flushed ? errnoOfFailedWrite() : flushError);
    }

private:
    bool failWriting(int reason = errnoOfFailedWrite()) {
        error_ = "cannot write: " + runtimeErrorText(reason);
        return false;
    }

    // Declared first so that it outlives the file, which the destructor closes.
    std::vector<char> buffer_;
    std::FILE* file_;
    int32_t preferred_;
    size_t rowBytes_ = 0;
};

}  // namespace

std::unique_ptr<ImageWriter> createPnmWriter(std::FILE* file, int32_t channels) {
    return std::unique_ptr<ImageWriter>(new PnmWriter(file, channels));
}
