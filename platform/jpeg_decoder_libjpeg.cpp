// The JPEG decoder natively: libjpeg-turbo over the module's input, through a source manager that hands
// libjpeg the input's window and consumes only what libjpeg used. libjpeg's errors arrive by longjmp, so
// every call into it sits behind a setjmp in a frame that holds nothing to destroy.
#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

namespace {

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

struct JpegDecoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf failed;
    JpegInput input;
    uint32_t lent = 0;     // bytes of the input's window lent to libjpeg
    bool cut = false;      // the data ended before libjpeg was done
    bool damaged = false;  // libjpeg warned of corrupt data
    int32_t failure = 0;   // the result libjpeg's error stands for
    bool finished = false;
};

namespace {

JpegDecoder* decoderOf(j_common_ptr info) { return static_cast<JpegDecoder*>(info->client_data); }

void returnLent(JpegDecoder* decoder) {
    const uint32_t used = decoder->lent - uint32_t(decoder->source.bytes_in_buffer);
    if (decoder->lent != 0) decoder->input.consume(decoder->input.context, used);
    decoder->lent = 0;
    decoder->source.bytes_in_buffer = 0;
}

void initSource(j_decompress_ptr) {}

// libjpeg asks only once it used every byte it was lent (its own copy of bytes_in_buffer may not have
// been written back yet), so all of them are consumed.
boolean fillInput(j_decompress_ptr info) {
    JpegDecoder* decoder = decoderOf(reinterpret_cast<j_common_ptr>(info));
    decoder->source.bytes_in_buffer = 0;
    returnLent(decoder);
    uint32_t size = 0;
    const uint8_t* bytes = decoder->cut ? nullptr : decoder->input.peek(decoder->input.context, &size);
    if (size == 0) {
        // The data ended: libjpeg gets an end marker to stop at, and the rows it then makes up are refused.
        decoder->cut = true;
        decoder->source.next_input_byte = kEndOfImage;
        decoder->source.bytes_in_buffer = 2;
        return TRUE;
    }
    decoder->source.next_input_byte = bytes;
    decoder->source.bytes_in_buffer = size;
    decoder->lent = size;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    while (count > 0) {
        jpeg_source_mgr* source = info->src;
        if (source->bytes_in_buffer == 0) fillInput(info);
        const size_t step = size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
        count -= long(step);
        if (decoderOf(reinterpret_cast<j_common_ptr>(info))->cut) return;
    }
}

void termSource(j_decompress_ptr) {}

[[noreturn]] void errorExit(j_common_ptr info) {
    JpegDecoder* decoder = decoderOf(info);
    const int code = info->err->msg_code;
    decoder->failure = code == JERR_OUT_OF_MEMORY ? ResultNoMemory : ResultReadError;
    std::longjmp(decoder->failed, 1);
}

// A warning is corrupt data libjpeg would decode as it can: its pixels are not the image's.
void emitMessage(j_common_ptr info, int level) {
    if (level < 0) decoderOf(info)->damaged = true;
}

void outputMessage(j_common_ptr) {}

int32_t statusOf(const JpegDecoder* decoder) {
    return decoder->cut || decoder->damaged ? ResultReadError : ResultSuccess;
}

int32_t startDecoder(JpegDecoder* decoder, int32_t colorTransform, JpegFrame* frame) {
    jpeg_decompress_struct* info = &decoder->info;
    info->client_data = decoder;
    if (setjmp(decoder->failed) != 0) return decoder->failure;
    jpeg_create_decompress(info);
    info->src = &decoder->source;
    // libjpeg allocates on its own; its working memory stays within one block of the module's bound.
    info->mem->max_memory_to_use = 16L << 20;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || statusOf(decoder) != ResultSuccess) return ResultReadError;
    if (info->progressive_mode || jpeg_has_multiple_scans(info)) return ResultBadFormat;
    const uint32_t components = uint32_t(info->num_components);
    if (components != 1 && components != 3 && components != 4) return ResultBadFormat;
    if (uint64_t(info->image_width) * components > kMaxJpegRowBytes) return ResultBadFormat;
    // The Adobe marker decides, then ColorTransform, then PostScript's default by the number of components.
    const bool transform = info->saw_Adobe_marker ? info->Adobe_transform != 0
                           : colorTransform >= 0  ? colorTransform != 0
                                                  : components == 3;
    if (components == 3) {
        info->jpeg_color_space = transform ? JCS_YCbCr : JCS_RGB;
        info->out_color_space = JCS_RGB;
    } else if (components == 4) {
        info->jpeg_color_space = transform ? JCS_YCCK : JCS_CMYK;
        info->out_color_space = JCS_CMYK;
    } else {
        info->jpeg_color_space = JCS_GRAYSCALE;
        info->out_color_space = JCS_GRAYSCALE;
    }
    // The integer inverse transform: no floating point, which a host's unmasked exceptions could trap.
    info->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(info);
    *frame = {info->output_width, info->output_height, components};
    return statusOf(decoder);
}

}  // namespace

int32_t openJpegDecoder(const JpegInput* input, int32_t colorTransform, JpegDecoder** decoder, JpegFrame* frame) {
    *decoder = nullptr;
    void* block = KernelAlloc(sizeof(JpegDecoder));
    if (block == nullptr) return ResultNoMemory;
    JpegDecoder* made = new (block) JpegDecoder();
    made->input = *input;
    made->info.err = jpeg_std_error(&made->errors);
    made->errors.error_exit = errorExit;
    made->errors.emit_message = emitMessage;
    made->errors.output_message = outputMessage;
    made->source.init_source = initSource;
    made->source.fill_input_buffer = fillInput;
    made->source.skip_input_data = skipInput;
    made->source.resync_to_restart = jpeg_resync_to_restart;
    made->source.term_source = termSource;
    const int32_t started = startDecoder(made, colorTransform, frame);
    if (started != ResultSuccess) {
        closeJpegDecoder(made);
        return started;
    }
    *decoder = made;
    return ResultSuccess;
}

int32_t readJpegRow(JpegDecoder* decoder, uint8_t* row) {
    jpeg_decompress_struct* info = &decoder->info;
    if (decoder->finished || info->output_scanline >= info->output_height) return ResultReadError;
    if (setjmp(decoder->failed) != 0) {
        decoder->finished = true;
        return decoder->failure;
    }
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) return ResultReadError;
    if (statusOf(decoder) != ResultSuccess) {
        decoder->finished = true;
        return ResultReadError;
    }
    if (info->output_scanline == info->output_height) {
        // Up to the end marker, so that whatever follows the image is the next reader's. The rows are
        // all there: a missing end marker takes none of them away.
        jpeg_finish_decompress(info);
        decoder->finished = true;
    }
    return ResultSuccess;
}

void closeJpegDecoder(JpegDecoder* decoder) {
    if (decoder == nullptr) return;
    returnLent(decoder);
    if (setjmp(decoder->failed) == 0) jpeg_destroy_decompress(&decoder->info);
    decoder->~JpegDecoder();
    KernelFree(decoder);
}
