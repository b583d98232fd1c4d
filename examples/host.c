/* host.c: the smallest whole host of the EPS filter, in plain C99.
 *
 *   host FILE.eps OUT
 *
 * Loads ZPEPS80N.DLL from the folder this program lives in, takes fltInfo and fltLoad from it by
 * ordinal and the kernel services it needs from QXKRN80N.DLL by ordinal, and writes the image to OUT:
 * a PGM when it is grey (1, 4 or 8 bits with a grey palette), a PPM otherwise. Exit status 0 on
 * success; on failure the result code's name goes to standard error and the status is 1.
 *
 * Build against an installed tree:
 *   i686-w64-mingw32-gcc -std=c99 -Wall -Werror -I DIR/include host.c -o host.exe
 * and put host.exe in DIR/bin, beside the three libraries. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <zpeps80n/filter/host_records.h>
#include <zpeps80n/filter/result_codes.h>
#include <zpeps80n/kernel/kernel_ordinals.h>

static FltInfoEntry fltInfo;
static FltLoadEntry fltLoad;
static KernelOpenHook kernelOpen;
static KernelCloseHook kernelClose;
static KernelFreeBitmapService kernelFreeBitmap;
static KernelDestroyPaletteService kernelDestroyPalette;
static KernelPaletteEntriesService kernelPaletteEntries;

static const char* resultName(int32_t result) {
    switch (result) {
        case ResultSuccess: return "ResultSuccess";
        case ResultNotRecognized: return "ResultNotRecognized";
        case ResultNoMemory: return "ResultNoMemory";
        case ResultWriteError: return "ResultWriteError";
        case ResultReadError: return "ResultReadError";
        case ResultBadFormat: return "ResultBadFormat";
        case ResultOpenError: return "ResultOpenError";
        case ResultCreateError: return "ResultCreateError";
        case ResultBadBitsPerPixel: return "ResultBadBitsPerPixel";
        default: return "an unknown result";
    }
}

/* A function the library exports at ordinal, or null. */
static FARPROC entryAt(HMODULE library, int ordinal) { return GetProcAddress(library, MAKEINTRESOURCEA(ordinal)); }

/* The info callback, and the host's own first look at the file: fltInfo over a handle of the kernel's. */
static int32_t FLT_CALL describeFile(const char* fileName, FltFileInfo* info) {
    FltInfoRequest request;
    int32_t result;
    const int32_t handle = kernelOpen(fileName, kOpenBinary | kOpenReadOnly, kPermissionRead);
    if (handle < 0) return ResultOpenError;
    memset(&request, 0, sizeof request);
    memset(info, 0, sizeof *info);
    request.fileHandle = handle;
    request.fileInfo = info;
    result = fltInfo(&request);
    kernelClose(handle);
    return result;
}

/* What the row callback needs: the output file and how to turn a row of the module's into samples. */
typedef struct Output {
    FILE* file;
    FltFileInfo info;
    int started;
    int channels;            /* 1 for PGM, 3 for PPM */
    uint8_t colours[256][3]; /* red, green, blue of each palette index */
    uint8_t* samples;
    long firstRowAt; /* where the first row of samples goes in the file */
    int failed;
} Output;

/* PostScript's CMYK to RGB rule: each colour is 1 - min(1, its ink + black). */
static uint8_t inkToColour(uint8_t ink, uint8_t black) {
    const unsigned total = (unsigned)ink + black;
    return (uint8_t)(total >= 255 ? 0 : 255 - total);
}

/* At the first row the palette is there: the output's kind and header follow from it. */
static int startOutput(Output* output, const FltBitmap* bitmap) {
    const int32_t bits = output->info.bitsPerPixel;
    int32_t count = 0, i;
    const uint8_t* entries = bitmap->palette != 0 ? kernelPaletteEntries(bitmap->palette, &count) : NULL;
    output->channels = 1;
    if (bits <= 8) {
        const int32_t indices = 1 << bits;
        for (i = 0; i < indices; ++i) {
            if (entries != NULL && i < count) {
                /* Entries hold blue, green, red and a zero byte. */
                output->colours[i][0] = entries[4 * i + 2];
                output->colours[i][1] = entries[4 * i + 1];
                output->colours[i][2] = entries[4 * i];
            } else {
                const uint8_t grey = (uint8_t)((i * 255 + (indices - 1) / 2) / (indices - 1));
                output->colours[i][0] = output->colours[i][1] = output->colours[i][2] = grey;
            }
            if (output->colours[i][0] != output->colours[i][1] || output->colours[i][1] != output->colours[i][2])
                output->channels = 3;
        }
    } else {
        output->channels = 3;
    }
    output->samples = malloc((size_t)output->info.width * (size_t)output->channels);
    if (output->samples == NULL) return 0;
    output->started = 1;
    if (fprintf(output->file, "P%c\n%ld %ld\n255\n", output->channels == 3 ? '6' : '5', (long)output->info.width,
                (long)output->info.height) <= 0)
        return 0;
    output->firstRowAt = ftell(output->file);
    return output->firstRowAt >= 0;
}

static void convertRow(const Output* output, const uint8_t* row, uint8_t* samples) {
    const int32_t width = output->info.width, bits = output->info.bitsPerPixel;
    int32_t x, c;
    for (x = 0; x < width; ++x) {
        uint8_t rgb[3];
        if (bits <= 8) {
            /* The leftmost pixel sits in the highest bits of its byte. */
            const int32_t perByte = 8 / bits;
            const int32_t shift = (perByte - 1 - x % perByte) * bits;
            const unsigned index = ((unsigned)row[x / perByte] >> shift) & ((1u << bits) - 1);
            memcpy(rgb, output->colours[index], 3);
        } else if (bits == 24) {
            memcpy(rgb, row + 3 * (size_t)x, 3);
        } else {
            const uint8_t* cmyk = row + 4 * (size_t)x;
            for (c = 0; c < 3; ++c) rgb[c] = inkToColour(cmyk[c], cmyk[3]);
        }
        for (c = 0; c < output->channels; ++c) samples[(size_t)x * (size_t)output->channels + (size_t)c] = rgb[c];
    }
}

/* The row callback: rows come one at a time and go straight to the file, top row first; for a bitmap
   whose rows come bottom first (rowOrder 2) each goes to its place from the file's end. */
static int32_t FLT_CALL takeRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                                int32_t rowCount, HostWord arg) {
    Output* output = (Output*)userData;
    size_t bytes;
    (void)rowFlags;
    (void)rowCount;
    (void)arg;
    if (!output->started && !startOutput(output, bitmap)) {
        output->failed = 1;
        return ResultWriteError;
    }
    convertRow(output, row, output->samples);
    bytes = (size_t)output->info.width * (size_t)output->channels;
    if (bitmap->rowOrder == 2) {
        const long place = output->firstRowAt + (long)(output->info.height - 1 - rowIndex) * (long)bytes;
        if (fseek(output->file, place, SEEK_SET) != 0) {
            output->failed = 1;
            return ResultWriteError;
        }
    }
    if (fwrite(output->samples, 1, bytes, output->file) != bytes) {
        output->failed = 1;
        return ResultWriteError;
    }
    return ResultSuccess;
}

static Output* currentOutput;

/* fltLoad asks for the description through a callback without a host word of its own. */
static int32_t FLT_CALL describeForLoad(const char* fileName, FltFileInfo* info) {
    const int32_t result = describeFile(fileName, info);
    if (result == ResultSuccess) currentOutput->info = *info;
    return result;
}

/* Loads inputName into the open file: the module's result, or ResultWriteError when the file failed. */
static int32_t loadInto(const char* inputName, FILE* file) {
    Output output;
    FltBitmap bitmap;
    FltLoadRequest request;
    int32_t result;
    memset(&output, 0, sizeof output);
    memset(&bitmap, 0, sizeof bitmap);
    memset(&request, 0, sizeof request);
    output.file = file;
    currentOutput = &output;
    request.fileName = inputName;
    request.bitmap = &bitmap;
    request.rowCallback = takeRow;
    request.infoCallback = describeForLoad;
    request.readBufferSize = 64 * 1024;
    request.userData = (HostWord)&output;
    result = fltLoad(&request);
    /* The bitmap storage and the palette the module set up are the host's to release. */
    if (bitmap.palette != 0) kernelDestroyPalette(bitmap.palette);
    kernelFreeBitmap(&bitmap);
    free(output.samples);
    if (result == ResultSuccess && (output.failed || !output.started)) result = ResultWriteError;
    return result;
}

int main(int argc, char** argv) {
    char folder[MAX_PATH], path[MAX_PATH + 16], partName[MAX_PATH];
    char* slash;
    HMODULE module, kernel;
    FltFileInfo info;
    FILE* file;
    int32_t result;
    DWORD length;
    if (argc != 3) {
        fprintf(stderr, "usage: host FILE.eps OUT\n");
        return 2;
    }
    /* A missing library must come back as an error here, not as a dialog box. */
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    length = GetModuleFileNameA(NULL, folder, sizeof folder);
    if (length == 0 || length >= sizeof folder || (slash = strrchr(folder, '\\')) == NULL) {
        fprintf(stderr, "host: cannot find its own folder\n");
        return 1;
    }
    *slash = '\0';
    snprintf(path, sizeof path, "%s\\ZPEPS80N.DLL", folder);
    module = LoadLibraryA(path);
    /* The module imports the kernel, so it is loaded by now; this takes a reference of our own. */
    snprintf(path, sizeof path, "%s\\QXKRN80N.DLL", folder);
    kernel = module != NULL ? LoadLibraryA(path) : NULL;
    if (kernel == NULL) {
        fprintf(stderr, "host: cannot load the filter from %s (error %lu)\n", folder, (unsigned long)GetLastError());
        return 1;
    }
    fltInfo = (FltInfoEntry)entryAt(module, FltOrdinalInfo);
    fltLoad = (FltLoadEntry)entryAt(module, FltOrdinalLoad);
    kernelOpen = (KernelOpenHook)entryAt(kernel, KernelOrdinalOpen);
    kernelClose = (KernelCloseHook)entryAt(kernel, KernelOrdinalClose);
    kernelFreeBitmap = (KernelFreeBitmapService)entryAt(kernel, KernelOrdinalFreeBitmap);
    kernelDestroyPalette = (KernelDestroyPaletteService)entryAt(kernel, KernelOrdinalDestroyPalette);
    kernelPaletteEntries = (KernelPaletteEntriesService)entryAt(kernel, KernelOrdinalPaletteEntries);
    if (!fltInfo || !fltLoad || !kernelOpen || !kernelClose || !kernelFreeBitmap || !kernelDestroyPalette ||
        !kernelPaletteEntries) {
        fprintf(stderr, "host: the libraries lack an entry point\n");
        return 1;
    }

    /* A file the module does not read costs nothing: no output is made for it. */
    result = describeFile(argv[1], &info);
    if (result == ResultSuccess) {
        /* The image goes to a new file beside OUT that replaces OUT only once it is complete. */
        char outFolder[MAX_PATH];
        snprintf(outFolder, sizeof outFolder, "%s", argv[2]);
        slash = strrchr(outFolder, '\\');
        if (slash == NULL) slash = strrchr(outFolder, '/');
        if (slash != NULL)
            *slash = '\0';
        else
            strcpy(outFolder, ".");
        if (GetTempFileNameA(outFolder, "zpe", 0, partName) == 0) {
            result = ResultCreateError;
        } else if ((file = fopen(partName, "wb")) == NULL) {
            DeleteFileA(partName);
            result = ResultCreateError;
        } else {
            result = loadInto(argv[1], file);
            if (fclose(file) != 0 && result == ResultSuccess) result = ResultWriteError;
            if (result == ResultSuccess && !MoveFileExA(partName, argv[2], MOVEFILE_REPLACE_EXISTING))
                result = ResultCreateError;
            if (result != ResultSuccess) DeleteFileA(partName);
        }
    }
    FreeLibrary(kernel);
    FreeLibrary(module);
    if (result != ResultSuccess) {
        fprintf(stderr, "host: %s: %s (%ld)\n", argv[1], resultName(result), (long)result);
        return 1;
    }
    return 0;
}
