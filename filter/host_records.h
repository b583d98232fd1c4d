/* The records the host passes across the entry points, the host callbacks and the entry points' forms.
 * Field order and the sizes of the host-owned stretches are fixed; on 64-bit targets (_WIN64, and the
 * native build) pointers and host words widen. The module's build checks every field's offset on each
 * target against one table of the 32-bit and 64-bit layouts.
 * Valid C99 and C++: hosts include this file as it is installed. */
#ifndef ZPEPS80N_HOST_RECORDS_H
#define ZPEPS80N_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

/* Relative to this file, so that the same include works in the source tree and installed. */
#include "../common/call_convention.h"

/* A host word: wide enough for a pointer on every target. */
typedef uintptr_t HostWord;

typedef struct FltBitmap FltBitmap;
typedef struct FltFileInfo FltFileInfo;
typedef struct FltInfoRequest FltInfoRequest;
typedef struct FltLoadRequest FltLoadRequest;
typedef struct FltSaveRequest FltSaveRequest;

/* Describes the named file into info; 1 when it did, anything else when it could not. */
typedef int32_t(FLT_CALL* FltInfoCallback)(const char* fileName, FltFileInfo* info);
/* Takes one decoded row; 1 goes on, any other value stops the load and becomes its result. rowFlags is
 * kRowFlagsEvery on every row, with kRowFlagFirst on the first and kRowFlagLast on the last added. */
enum { kRowFlagsEvery = 3, kRowFlagFirst = 4, kRowFlagLast = 8 };
typedef int32_t(FLT_CALL* FltRowCallback)(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags,
                                          int32_t rowIndex, int32_t rowCount, HostWord arg);
/* Sets up an 8-bit view of bitmap in *converted and a one-row buffer in *rowBuffer; 1 or more is ready. */
typedef int32_t(FLT_CALL* FltPrepareCallback)(FltBitmap* bitmap, FltBitmap** converted, int32_t bitsPerPixel,
                                              uint32_t* flags, uint8_t** rowBuffer, int32_t one, HostWord arg1,
                                              HostWord arg2, HostWord* state);
/* Puts row rowIndex of the 8-bit view into rowBuffer; 1 when it did. */
typedef int32_t(FLT_CALL* FltFetchRowCallback)(FltBitmap* bitmap, FltBitmap* converted, uint8_t* rowBuffer,
                                               int32_t rowIndex, int32_t one, uint32_t flags, HostWord arg1,
                                               HostWord arg2, HostWord state);
/* Releases what the prepare callback set up; called once on every path on which prepare was called. */
typedef int32_t(FLT_CALL* FltReleaseCallback)(FltBitmap* bitmap, FltBitmap** converted, uint32_t* flags,
                                              uint8_t** rowBuffer, HostWord* state);

/* The entry points, as a host takes them from the module by ordinal. */
typedef int32_t(FLT_CALL* FltInfoEntry)(FltInfoRequest* request);
typedef int32_t(FLT_CALL* FltLoadEntry)(FltLoadRequest* request);
typedef int32_t(FLT_CALL* FltSaveEntry)(FltSaveRequest* request);

/* The module's exports (ZPEPS80N.DLL), each declared here once: the name it is exported under, its
 * stdcall argument size on i686 and its ordinal. The export table and the binary-interface check are
 * made from these lines, so an ordinal cannot differ between the header, the DLL and the check. */
#define FLT_EXPORT_ORDINAL(name, argumentBytes, ordinal) ordinal
enum {
    FltOrdinalDllMain = FLT_EXPORT_ORDINAL(DllMain, 12, 1),
    FltOrdinalInfo = FLT_EXPORT_ORDINAL(fltInfo, 4, 100),
    FltOrdinalLoad = FLT_EXPORT_ORDINAL(fltLoad, 4, 101),
    FltOrdinalSave = FLT_EXPORT_ORDINAL(fltSave, 4, 102),
    /* The wider reading (fltInfoEx, fltLoadEx): the same records and codes; PostScript images as
     * producers write them (format 16) and previews (63). */
    FltOrdinalInfoEx = FLT_EXPORT_ORDINAL(fltInfoEx, 4, 110),
    FltOrdinalLoadEx = FLT_EXPORT_ORDINAL(fltLoadEx, 4, 111)
};

enum { kCompressionTextSize = 1084 };

struct FltFileInfo {
    int32_t format;
    uint8_t hostReserved0[16];
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint8_t hostReserved1[4];
    uint32_t imageSize;
    char compression[kCompressionTextSize];
};

struct FltInfoRequest {
    uint8_t hostReserved0[4];
    int32_t fileHandle;
    FltFileInfo* fileInfo;
};

struct FltLoadRequest {
    const char* fileName;
    FltBitmap* bitmap;
    FltRowCallback rowCallback;
    HostWord rowCallbackArg;
    uint8_t hostReserved0[1072];
    FltInfoCallback infoCallback;
    uint8_t hostReserved1[4];
    uint32_t readBufferSize;
    uint8_t hostReserved2[4];
    HostWord userData;
};

/* FltBitmap.flags bit 0: the host has set up the storage itself, so the loader leaves it alone. */
#define kBitmapStorageReady 0x1u
/* FltBitmap.rowOrder: 0 stores the top row first (what the loader sets), 2 the bottom row first. */
enum { kRowOrderTopDown = 0, kRowOrderBottomUp = 2 };

struct FltBitmap {
    uint8_t hostReserved0[8];
    int32_t width;
    int32_t height;
    uint8_t hostReserved1[16];
    uint32_t flags;
    int32_t paletteCount;
    uintptr_t palette;
    int32_t rowOrder;
    int32_t mode;
    /* From here on the record is the toolkit's own: the kernel's bitmap set-up keeps its storage here. */
    int32_t bitsPerPixel;
    int32_t stride;
    uint8_t* storage;
    uint8_t hostReserved2[16];
};

/* FltSaveRequest.flags bit that fltSave sets before it asks the host for the 8-bit view. */
#define kSaveFlagConverting 0x800u

struct FltSaveRequest {
    const char* fileName;
    FltBitmap* bitmap;
    int32_t bitsPerPixel;
    uint8_t hostReserved0[4];
    uint32_t flags;
    HostWord callbackArg1;
    HostWord callbackArg2;
    uint8_t hostReserved1[1080];
    FltPrepareCallback prepareCallback;
    FltReleaseCallback releaseCallback;
    FltFetchRowCallback fetchRowCallback;
};

#endif
