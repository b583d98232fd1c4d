// The host's side of fltSave: prepare makes an 8-bit grey view whose rows are read from the source file
// only when the module fetches them, so that the image is never held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filter/host_records.h"
#include "toolkit/host/image_reader.h"
#include "toolkit/host/progress_meter.h"

struct SaveSession {
    ImageReader* reader = nullptr;
    FltBitmap converted = {};
    std::unique_ptr<uint8_t[]> rowBuffer;
    std::unique_ptr<uint8_t[]> samples;
    int32_t nextRow = 0;
    int32_t prepareCalls = 0;
    // Set once prepare has handed the view over: from then on the module may have created the file.
    bool viewReady = false;
    int32_t releaseCalls = 0;
    std::string error;
    ProgressMeter progress;
};

// The source bitmap the module sees: the reader's size, rows top first so that they can be streamed.
FltBitmap sourceBitmapFor(const ImageReader& reader);

// arg1 is the SaveSession.
int32_t FLT_CALL prepareGreyView(FltBitmap* bitmap, FltBitmap** converted, int32_t bitsPerPixel, uint32_t* flags,
                                 uint8_t** rowBuffer, int32_t one, HostWord arg1, HostWord arg2, HostWord* state);
int32_t FLT_CALL fetchGreyRow(FltBitmap* bitmap, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex,
                              int32_t one, uint32_t flags, HostWord arg1, HostWord arg2, HostWord state);
int32_t FLT_CALL releaseGreyView(FltBitmap* bitmap, FltBitmap** converted, uint32_t* flags, uint8_t** rowBuffer,
                                 HostWord* state);
