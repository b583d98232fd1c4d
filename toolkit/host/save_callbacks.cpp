/*
 * Hands an image to the module one grey row at a time, through three callbacks that share a
 * SaveSession. Preparing allocates the buffers and describes an 8-bit view, each fetch fills the
 * row buffer from the reader, and releasing frees the buffers. Rows must be fetched from 0 upwards
 * without gaps. A callback that fails leaves its cause in the session's error text, as the result
 * code alone does not tell it.
 */
#include "toolkit/host/save_callbacks.h"

#include <new>

#include "filter/result_codes.h"
#include "toolkit/host/pixel_conversion.h"

FltBitmap sourceBitmapFor(const ImageReader& reader) {
    FltBitmap bitmap = {};
    bitmap.width = reader.width();
    bitmap.height = reader.height();
    bitmap.rowOrder = 0;
    // Describes the source, not the grey view: 8 for one channel, 24 for three.
    bitmap.bitsPerPixel = 8 * reader.channels();
    return bitmap;
}

int32_t FLT_CALL prepareGreyView(FltBitmap* bitmap, FltBitmap** converted, int32_t bitsPerPixel, uint32_t* flags,
                                 uint8_t** rowBuffer, int32_t one, HostWord arg1, HostWord arg2, HostWord* state) {
    (void)bitmap;
    (void)bitsPerPixel;
    (void)flags;
    (void)one;
    (void)arg2;
    SaveSession* session = reinterpret_cast<SaveSession*>(arg1);
    // Set first, so that release finds the session on every path.
    *state = arg1;
    ++session->prepareCalls;
    const ImageReader& reader = *session->reader;
    const size_t width = size_t(reader.width());
    // At least one byte, so that a buffer is always there to hand over.
    session->rowBuffer.reset(new (std::nothrow) uint8_t[width + 1]);
    // Sized for a whole source row, so 100 RGB pixels take 301 bytes. Grey images get the buffer
    // too, though fetchGreyRow then leaves it unused.
    session->samples.reset(new (std::nothrow) uint8_t[width * size_t(reader.channels()) + 1]);
    if (!session->rowBuffer || !session->samples) {
        session->error = "not enough memory";
        return ResultNoMemory;
    }
    session->converted = FltBitmap{};
    session->converted.width = reader.width();
    session->converted.height = reader.height();
    session->converted.bitsPerPixel = 8;
    // One byte per pixel without padding, so the stride equals the width.
    session->converted.stride = reader.width();
    session->nextRow = 0;
    *converted = &session->converted;
    *rowBuffer = session->rowBuffer.get();
    // Set only once both buffers exist and the view is filled in.
    session->viewReady = true;
    return ResultSuccess;
}

int32_t FLT_CALL fetchGreyRow(FltBitmap* bitmap, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex,
                              int32_t one, uint32_t flags, HostWord arg1, HostWord arg2, HostWord state) {
    (void)bitmap;
    (void)converted;
    (void)one;
    (void)flags;
    (void)arg2;
    (void)state;
    SaveSession* session = reinterpret_cast<SaveSession*>(arg1);
    // The source is read front to back once; a row asked for out of turn cannot be had.
    if (rowIndex != session->nextRow) {
        session->error = "row " + std::to_string(rowIndex) + " was asked for out of order";
        return ResultNotRecognized;
    }
    ImageReader& reader = *session->reader;
    // Grey rows are read straight into the module's buffer; colour ones are converted from the samples.
    const bool grey = reader.channels() == 1;
    uint8_t* samples = grey ? rowBuffer : session->samples.get();
    if (!reader.readRow(samples)) {
        session->error = reader.error();
        return ResultNotRecognized;
    }
    const int32_t width = reader.width();
    // Three samples belong to each pixel: x = 2 reads samples 6, 7 and 8.
    if (!grey) {
        for (int32_t x = 0; x < width; ++x)
            rowBuffer[x] = lumaGrey(samples[3 * x], samples[3 * x + 1], samples[3 * x + 2]);
    }
    // Advanced only after a row is delivered, so it is both the next index expected and the number
    // of rows done: 1 after row 0.
    ++session->nextRow;
    showProgress(&session->progress, session->nextRow);
    return ResultSuccess;
}

int32_t FLT_CALL releaseGreyView(FltBitmap* bitmap, FltBitmap** converted, uint32_t* flags, uint8_t** rowBuffer,
                                 HostWord* state) {
    (void)bitmap;
    (void)flags;
    SaveSession* session = reinterpret_cast<SaveSession*>(*state);
    // The state is zeroed below, so a repeated release with it skips the session and is not
    // counted.
    if (session != nullptr) {
        ++session->releaseCalls;
        session->rowBuffer.reset();
        session->samples.reset();
    }
    *converted = nullptr;
    *rowBuffer = nullptr;
    *state = 0;
    return ResultSuccess;
}
