// The expected layouts of the host records, one table for every target: hosts are built against these
// offsets, so a change to a record that moves a field breaks every host of that target. The 32-bit column
// is the product's (win32); the 64-bit one is that of the native x86-64 build, which win64 shares.
// Included by the entry points, so every build of the module checks its own target's column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/host_records.h"

// X(record, field, offset on 32-bit targets, offset on 64-bit targets)
#define ZP_RECORD_FIELD_OFFSETS(X)                 \
    X(FltFileInfo, format, 0, 0)                   \
    X(FltFileInfo, hostReserved0, 4, 4)            \
    X(FltFileInfo, width, 20, 20)                  \
    X(FltFileInfo, height, 24, 24)                 \
    X(FltFileInfo, bitsPerPixel, 28, 28)           \
    X(FltFileInfo, hostReserved1, 32, 32)          \
    X(FltFileInfo, imageSize, 36, 36)              \
    X(FltFileInfo, compression, 40, 40)            \
    X(FltInfoRequest, hostReserved0, 0, 0)         \
    X(FltInfoRequest, fileHandle, 4, 4)            \
    X(FltInfoRequest, fileInfo, 8, 8)              \
    X(FltLoadRequest, fileName, 0, 0)              \
    X(FltLoadRequest, bitmap, 4, 8)                \
    X(FltLoadRequest, rowCallback, 8, 16)          \
    X(FltLoadRequest, rowCallbackArg, 12, 24)      \
    X(FltLoadRequest, hostReserved0, 16, 32)       \
    X(FltLoadRequest, infoCallback, 1088, 1104)    \
    X(FltLoadRequest, hostReserved1, 1092, 1112)   \
    X(FltLoadRequest, readBufferSize, 1096, 1116)  \
    X(FltLoadRequest, hostReserved2, 1100, 1120)   \
    X(FltLoadRequest, userData, 1104, 1128)        \
    X(FltBitmap, hostReserved0, 0, 0)              \
    X(FltBitmap, width, 8, 8)                      \
    X(FltBitmap, height, 12, 12)                   \
    X(FltBitmap, hostReserved1, 16, 16)            \
    X(FltBitmap, flags, 32, 32)                    \
    X(FltBitmap, paletteCount, 36, 36)             \
    X(FltBitmap, palette, 40, 40)                  \
    X(FltBitmap, rowOrder, 44, 48)                 \
    X(FltBitmap, mode, 48, 52)                     \
    X(FltBitmap, bitsPerPixel, 52, 56)             \
    X(FltBitmap, stride, 56, 60)                   \
    X(FltBitmap, storage, 60, 64)                  \
    X(FltBitmap, hostReserved2, 64, 72)            \
    X(FltSaveRequest, fileName, 0, 0)              \
    X(FltSaveRequest, bitmap, 4, 8)                \
    X(FltSaveRequest, bitsPerPixel, 8, 16)         \
    X(FltSaveRequest, hostReserved0, 12, 20)       \
    X(FltSaveRequest, flags, 16, 24)               \
    X(FltSaveRequest, callbackArg1, 20, 32)        \
    X(FltSaveRequest, callbackArg2, 24, 40)        \
    X(FltSaveRequest, hostReserved1, 28, 48)       \
    X(FltSaveRequest, prepareCallback, 1108, 1128) \
    X(FltSaveRequest, releaseCallback, 1112, 1136) \
    X(FltSaveRequest, fetchRowCallback, 1116, 1144)

// X(record, stretch, size): the host-owned stretches are the same size on every target.
#define ZP_HOST_STRETCH_SIZES(X)           \
    X(FltFileInfo, hostReserved0, 16)      \
    X(FltFileInfo, hostReserved1, 4)       \
    X(FltInfoRequest, hostReserved0, 4)    \
    X(FltLoadRequest, hostReserved0, 1072) \
    X(FltLoadRequest, hostReserved1, 4)    \
    X(FltLoadRequest, hostReserved2, 4)    \
    X(FltBitmap, hostReserved0, 8)         \
    X(FltBitmap, hostReserved1, 16)        \
    X(FltBitmap, hostReserved2, 16)        \
    X(FltSaveRequest, hostReserved0, 4)    \
    X(FltSaveRequest, hostReserved1, 1080)

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "the records are laid out for 32- and 64-bit targets");
static_assert(sizeof(HostWord) == sizeof(void*), "a host word holds a pointer");
// The module fills a whole FltFileInfo of its own for the host; the other records' ends are the host's.
static_assert(sizeof(FltFileInfo) == 1124, "FltFileInfo is 1124 bytes on every target");

#define ZP_EXPECTED_FOR_TARGET(at32, at64) (sizeof(void*) == 4 ? size_t{at32} : size_t{at64})
#define ZP_CHECK_FIELD_OFFSET(record, field, at32, at64)                         \
    static_assert(offsetof(record, field) == ZP_EXPECTED_FOR_TARGET(at32, at64), \
                  #record "." #field " is where hosts of this target expect it");
#define ZP_CHECK_STRETCH_SIZE(record, stretch, size) \
    static_assert(sizeof(record::stretch) == size_t{size}, #record "." #stretch " keeps its size on every target");

ZP_RECORD_FIELD_OFFSETS(ZP_CHECK_FIELD_OFFSET)
ZP_HOST_STRETCH_SIZES(ZP_CHECK_STRETCH_SIZE)

#undef ZP_CHECK_STRETCH_SIZE
#undef ZP_CHECK_FIELD_OFFSET
#undef ZP_EXPECTED_FOR_TARGET
