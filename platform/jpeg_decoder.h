// The platform's JPEG decoder behind a small interface of the module's own: libjpeg-turbo natively, the
// Windows Imaging Component on Windows. Rows come as PostScript's DCTDecode gives them: one component
// grey; three RGB, converted from YCbCr when the Adobe marker (or else ColorTransform, by default 1)
// says so; four CMYK, from YCCK when told so, else as stored (Adobe's inverted values are left as they
// are). Only sequential single-scan streams are read: anything that needs the whole image held is refused.
#pragma once

#include <cstdint>

struct JpegInput {
    void* context;
    // At least one byte, or none once the data ended.
    const uint8_t* (*peek)(void* context, uint32_t* size);
    void (*consume)(void* context, uint32_t count);
};

struct JpegFrame {
    uint32_t width;
    uint32_t height;
    uint32_t components;
};

struct JpegDecoder;

// Reads up to the first scan: ResultSuccess; ResultBadFormat for a stream that is progressive, of several
// scans, of 2 components or too wide to decode within the bound; ResultReadError for damaged or cut
// data; ResultNoMemory. colorTransform is -1 (as the stream says), 0 or 1.
int32_t openJpegDecoder(const JpegInput* input, int32_t colorTransform, JpegDecoder** decoder, JpegFrame* frame);
// The next row, width x components bytes: ResultSuccess or ResultReadError (damaged or cut data). After
// the last row the stream is read up to its end marker and no further.
int32_t readJpegRow(JpegDecoder* decoder, uint8_t* row);
void closeJpegDecoder(JpegDecoder* decoder);

// The decoder's working rows stay within the module's bound for one block: a row of width x components
// bytes may take at most this many.
constexpr uint32_t kMaxJpegRowBytes = 1u << 18;
