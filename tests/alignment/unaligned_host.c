/* unaligned_host: a host of the EPS filter as hosts built by other compilers call it. Built with 4-byte
 * stack alignment (what the 32-bit Windows ABI promises, and all that MSVC and Delphi code keeps), it
 * makes every call into the libraries (fltInfo, fltLoad and fltSave, the wider pair fltInfoEx and fltLoadEx,
 * and the kernel services) with the
 * stack shifted by 0, 4, 8 and 12 bytes from a multiple of 16, on the main thread and on threads of its
 * own, with the floating-point units as such hosts leave them: as started, with invalid, zero-divide and
 * overflow unmasked, with every exception unmasked, and with the x87 at 24 bits. Every answer (result
 * codes, descriptions, the rows and palettes delivered, the saved file's bytes) must equal the answer of
 * the first run, aligned and as started; no call may change the floating-point settings or leave an x87
 * fault pending. A fault in the libraries ends the program with its address and the run it came in.
 * On x86-64 the ABI keeps 16 bytes, so there the runs are at the natural alignment only.
 *
 *   unaligned_host     (in a folder where it may write its files; the libraries beside the program) */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "alignment_fixtures.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/kernel_ordinals.h"
#include "shifted_call.h"

#if defined(__i386__)
static const uint32_t kShifts[] = {0, 4, 8, 12};
static const char kShiftsText[] = "0, 4, 8 and 12 bytes";
#else
static const uint32_t kShifts[] = {0};
static const char kShiftsText[] = "0 bytes (the ABI keeps 16)";
#endif
enum { kShiftCount = sizeof kShifts / sizeof kShifts[0] };

static const char kSavedName[] = "alignment-saved.eps";
static const char kKernelFileName[] = "alignment-kernel.tmp";

/* What the host takes from the two libraries by ordinal, each called only through callShifted with the
 * arguments of its form (filter/host_records.h, kernel/kernel_ordinals.h). */
static struct {
    const void* info;
    const void* load;
    const void* save;
    const void* infoEx;
    const void* loadEx;
    const void* alloc;
    const void* allocEx;
    const void* free;
    const void* open;
    const void* close;
    const void* read;
    const void* seek;
    const void* write;
    const void* initBitmap;
    const void* createPalette;
    const void* freeBitmap;
    const void* destroyPalette;
    const void* paletteEntries;
} lib;

static const void* entryAt(HMODULE library, int ordinal) {
    return (const void*)(uintptr_t)GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
}

/* Everything one case answered, in the order it was answered. */
enum { kAnswerCapacity = 1 << 16 };
typedef struct Answer {
    uint8_t bytes[kAnswerCapacity];
    size_t length;
    int overflowed;
    int32_t result; /* the save's; for a file read, fltInfo's where it is not 1, else fltLoad's */
    int32_t rows;
    int32_t rowsUnlikeSaved; /* when the file read is the saved one */
} Answer;

/* Files only the wider pair reads: filters over currentfile (ASCII85 and Flate with the PNG predictor),
 * filters made anew for every row, an Indexed image over CMYK. */
typedef struct WiderFile {
    const char* name;
    const char* text;
} WiderFile;
static const WiderFile kWiderFiles[] = {
    {"alignment-wider-flate.eps",
     "%!PS-Adobe-3.0 EPSF-3.0\r\n/DeviceRGB setcolorspace\r\n"
     "<< /ImageType 1 /Width 5 /Height 3 /BitsPerComponent 8 /ImageMatrix [5 0 0 -3 0 3]\r\n"
     "/DataSource currentfile /ASCII85Decode filter << /Predictor 15 /Colors 3 /Columns 5 >> /FlateDecode filter\r\n"
     ">> image\r\nGhQY:#[O91Fl$p5Qi&(k;dS04EMESW4odG2#bh~>\r\nshowpage\r\n"},
    {"alignment-wider-rows.eps",
     "%!PS-Adobe-3.0 EPSF-3.0\r\n/rstr 2 string def /gstr 2 string def /bstr 2 string def\r\n2 2 8 [2 0 0 -2 0 2]\r\n"
     "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}\r\n"
     "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}\r\n"
     "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}\r\ntrue 3\r\ncolorimage\r\n"
     "!WN.M~>\r\n!<E.M~>\r\n!<<+M~>\r\n!<<IW~>\r\n!<<ga~>\r\n!WO3k~>\r\n"},
    {"alignment-wider-indexed.eps",
     "%!PS-Adobe-3.0 EPSF-3.0\r\n[/Indexed /DeviceCMYK 1 <00000000 ff000000>] setcolorspace\r\n"
     "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 -1 0 1]\r\n"
     "/Decode [0 1] /DataSource currentfile /ASCIIHexDecode filter >> image\r\n0001>\r\n"},
};
enum { kWiderFileCount = sizeof kWiderFiles / sizeof kWiderFiles[0] };

/* The saved file, its reading back, the kernel services a host calls itself, then every fixture file
 * through the first pair and through the wider one, then the files only the wider pair reads. */
enum {
    kFirstFixtureCase = 3,
    kFirstWiderCase = kFirstFixtureCase + kFixtureFileCount,
    kFirstWiderOnlyCase = kFirstWiderCase + kFixtureFileCount,
    kCaseCount = kFirstWiderOnlyCase + kWiderFileCount
};
typedef Answer Answers[kCaseCount];

typedef struct Run {
    uint32_t shift;
    int fpMode;
    int onNewThread;
    FpControl control;
    Answer* answers;
} Run;

static const Run* currentRun;
static FpControl startedControl;
static int failures;
/* What the info callback described last: the row callback's row size. */
static FltFileInfo describedInfo;
static int readingSaved;
/* The wider pair is read through in place of the first one. */
static int readingWider;

static void describeRun(const Run* run, char* text, size_t size) {
    snprintf(text, size, "stack shifted by %lu, %s, %s", (unsigned long)run->shift,
             run->onNewThread ? "on a new thread" : "on the main thread", fpModeName(run->fpMode));
}

static void fail(const char* what) {
    char run[160];
    describeRun(currentRun, run, sizeof run);
    fprintf(stderr, "FAIL: %s (%s)\n", what, run);
    ++failures;
}

static void record(Answer* answer, const void* bytes, size_t length) {
    if (answer->length + length > kAnswerCapacity) {
        answer->overflowed = 1;
        return;
    }
    memcpy(answer->bytes + answer->length, bytes, length);
    answer->length += length;
}

static void recordNumber(Answer* answer, int32_t value) { record(answer, &value, sizeof value); }

/* Every call leaves the floating-point settings as the host made them, and no x87 fault waiting. */
static uintptr_t afterCall(const char* what, uintptr_t result) {
    const FpControl now = currentFpControl();
    if (now.x87 != currentRun->control.x87 || now.mxcsr != currentRun->control.mxcsr) {
        char text[160];
        snprintf(text, sizeof text, "%s changed the floating-point settings (x87 %04X to %04X, MXCSR %04lX to %04lX)",
                 what, currentRun->control.x87, now.x87, (unsigned long)currentRun->control.mxcsr,
                 (unsigned long)now.mxcsr);
        fail(text);
        setFpControl(currentRun->control);
    } else if (pendingX87Faults() != 0) {
        char text[160];
        snprintf(text, sizeof text, "%s left an x87 fault pending", what);
        fail(text);
        setFpControl(currentRun->control);
    }
    return result;
}

#define CALL(function, ...) afterCall(#function, SHIFTED_CALL(lib.function, __VA_ARGS__))

/* The info callback: fltInfo over a handle of the kernel's, as a host describes a file. */
static int32_t FLT_CALL describe(const char* fileName, FltFileInfo* info) {
    FltInfoRequest request;
    int32_t result;
    const int32_t handle = (int32_t)CALL(open, (uintptr_t)fileName, kOpenBinary | kOpenReadOnly, kPermissionRead);
    if (handle < 0) return ResultOpenError;
    memset(&request, 0, sizeof request);
    memset(info, 0, sizeof *info);
    request.fileHandle = handle;
    request.fileInfo = info;
    result = readingWider ? (int32_t)CALL(infoEx, (uintptr_t)&request) : (int32_t)CALL(info, (uintptr_t)&request);
    CALL(close, (uintptr_t)handle);
    describedInfo = *info;
    return result;
}

static void recordInfo(Answer* answer, int32_t result, const FltFileInfo* info) {
    recordNumber(answer, result);
    recordNumber(answer, info->format);
    recordNumber(answer, info->width);
    recordNumber(answer, info->height);
    recordNumber(answer, info->bitsPerPixel);
    recordNumber(answer, (int32_t)info->imageSize);
    record(answer, info->compression, strnlen(info->compression, kCompressionTextSize));
}

static int32_t FLT_CALL takeRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                                int32_t rowCount, HostWord arg) {
    Answer* answer = (Answer*)userData;
    const size_t bytes = ((size_t)describedInfo.width * (size_t)describedInfo.bitsPerPixel + 7) / 8;
    (void)bitmap;
    (void)arg;
    recordNumber(answer, rowIndex);
    recordNumber(answer, rowFlags);
    recordNumber(answer, rowCount);
    record(answer, row, bytes);
    ++answer->rows;
    if (readingSaved) {
        int32_t x;
        for (x = 0; x < kSavedWidth && x < describedInfo.width; ++x) {
            if (row[x] != savedPixel(x, rowIndex)) {
                ++answer->rowsUnlikeSaved;
                break;
            }
        }
    }
    return ResultSuccess;
}

/* fltInfo, then fltLoad with its rows and palette, then what the host releases afterwards. */
static void readFile(const char* name, Answer* answer) {
    FltFileInfo info;
    FltBitmap bitmap;
    FltLoadRequest request;
    int32_t result, count = 0;
    result = describe(name, &info);
    recordInfo(answer, result, &info);
    answer->result = result;
    memset(&bitmap, 0, sizeof bitmap);
    memset(&request, 0, sizeof request);
    request.fileName = name;
    request.bitmap = &bitmap;
    request.rowCallback = takeRow;
    request.infoCallback = describe;
    request.readBufferSize = 4096;
    request.userData = (HostWord)answer;
    result = readingWider ? (int32_t)CALL(loadEx, (uintptr_t)&request) : (int32_t)CALL(load, (uintptr_t)&request);
    recordNumber(answer, result);
    if (answer->result == ResultSuccess) answer->result = result;
    if (bitmap.palette != 0) {
        const uint8_t* entries = (const uint8_t*)CALL(paletteEntries, (uintptr_t)bitmap.palette, (uintptr_t)&count);
        recordNumber(answer, count);
        if (entries != NULL && count > 0) record(answer, entries, 4 * (size_t)count);
        CALL(destroyPalette, (uintptr_t)bitmap.palette);
    }
    CALL(freeBitmap, (uintptr_t)&bitmap);
}

/* The save's source: an 8-bit view of its own, filled row by row. */
static FltBitmap savedView;
static uint8_t savedRow[kSavedWidth];

static int32_t FLT_CALL prepareView(FltBitmap* bitmap, FltBitmap** converted, int32_t bitsPerPixel, uint32_t* flags,
                                    uint8_t** rowBuffer, int32_t one, HostWord arg1, HostWord arg2, HostWord* state) {
    (void)bitmap, (void)bitsPerPixel, (void)flags, (void)one, (void)arg1, (void)arg2, (void)state;
    *converted = &savedView;
    *rowBuffer = savedRow;
    return ResultSuccess;
}

static int32_t FLT_CALL fetchRow(FltBitmap* bitmap, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex,
                                 int32_t one, uint32_t flags, HostWord arg1, HostWord arg2, HostWord state) {
    int32_t x;
    (void)bitmap, (void)converted, (void)one, (void)flags, (void)arg1, (void)arg2, (void)state;
    for (x = 0; x < kSavedWidth; ++x) rowBuffer[x] = savedPixel(x, rowIndex);
    return ResultSuccess;
}

static int32_t FLT_CALL releaseView(FltBitmap* bitmap, FltBitmap** converted, uint32_t* flags, uint8_t** rowBuffer,
                                    HostWord* state) {
    (void)bitmap, (void)converted, (void)flags, (void)rowBuffer, (void)state;
    return ResultSuccess;
}

/* fltSave's result and the bytes it wrote. */
static void saveFile(Answer* answer) {
    FltBitmap source;
    FltSaveRequest request;
    uint8_t bytes[4096];
    size_t got;
    FILE* file;
    memset(&source, 0, sizeof source);
    memset(&savedView, 0, sizeof savedView);
    memset(&request, 0, sizeof request);
    source.width = savedView.width = kSavedWidth;
    source.height = savedView.height = kSavedHeight;
    savedView.bitsPerPixel = 8;
    request.fileName = kSavedName;
    request.bitmap = &source;
    request.bitsPerPixel = 8;
    request.prepareCallback = prepareView;
    request.fetchRowCallback = fetchRow;
    request.releaseCallback = releaseView;
    answer->result = (int32_t)CALL(save, (uintptr_t)&request);
    recordNumber(answer, answer->result);
    file = fopen(kSavedName, "rb");
    if (file == NULL) return;
    while ((got = fread(bytes, 1, sizeof bytes, file)) > 0) record(answer, bytes, got);
    fclose(file);
}

/* The kernel's services as a host calls them itself: memory, a file written, read back and measured,
 * a palette and a bitmap. */
static void useKernel(Answer* answer) {
    uint8_t bytes[300], back[300], entries[16 * 4];
    FltBitmap bitmap;
    int32_t handle, count = 0, i;
    uintptr_t palette;
    const uint8_t* stored;
    void* block = (void*)CALL(alloc, 100);
    answer->result = ResultSuccess;
    if (block != NULL) memset(block, 0x5A, 100);
    recordNumber(answer, block != NULL && (int32_t)CALL(free, (uintptr_t)block) >= 0);
    block = (void*)CALL(allocEx, 24, 1);
    recordNumber(answer, block != NULL && (int32_t)CALL(free, (uintptr_t)block) >= 0);
    for (i = 0; i < (int32_t)sizeof bytes; ++i) bytes[i] = (uint8_t)(i * 7 + 1);
    handle = (int32_t)CALL(open, (uintptr_t)kKernelFileName, kOpenBinary | kOpenCreate | kOpenTruncate | kOpenReadWrite,
                           kPermissionRead | kPermissionWrite);
    if (handle < 0) {
        answer->result = ResultCreateError;
        return;
    }
    recordNumber(answer, (int32_t)CALL(write, (uintptr_t)handle, (uintptr_t)bytes, sizeof bytes));
    recordNumber(answer, (int32_t)CALL(seek, (uintptr_t)handle, 0, kSeekFromStart));
    memset(back, 0, sizeof back);
    recordNumber(answer, (int32_t)CALL(read, (uintptr_t)handle, (uintptr_t)back, sizeof back));
    record(answer, back, sizeof back);
    recordNumber(answer, (int32_t)CALL(seek, (uintptr_t)handle, -7, kSeekFromEnd));
    recordNumber(answer, (int32_t)CALL(close, (uintptr_t)handle));
    remove(kKernelFileName);
    if (memcmp(bytes, back, sizeof bytes) != 0) answer->result = ResultReadError;
    for (i = 0; i < (int32_t)sizeof entries; ++i) entries[i] = (uint8_t)(i * 5);
    palette = CALL(createPalette, (uintptr_t)entries, 16);
    stored = (const uint8_t*)CALL(paletteEntries, palette, (uintptr_t)&count);
    recordNumber(answer, count);
    if (stored != NULL && count == 16) record(answer, stored, sizeof entries);
    CALL(destroyPalette, palette);
    memset(&bitmap, 0, sizeof bitmap);
    recordNumber(answer, (int32_t)CALL(initBitmap, (uintptr_t)&bitmap, 13, 5, 8));
    recordNumber(answer, bitmap.stride);
    recordNumber(answer, bitmap.storage != NULL);
    CALL(freeBitmap, (uintptr_t)&bitmap);
}

static void runCases(const Run* run) {
    size_t i;
    currentRun = run;
    setFpControl(run->control);
    memset(run->answers, 0, sizeof(Answers));
    currentShift = run->shift;
    saveFile(&run->answers[0]);
    readingSaved = 1;
    readFile(kSavedName, &run->answers[1]);
    readingSaved = 0;
    useKernel(&run->answers[2]);
    for (i = 0; i < kFixtureFileCount; ++i) readFile(kFixtureFiles[i].name, &run->answers[kFirstFixtureCase + i]);
    readingWider = 1;
    for (i = 0; i < kFixtureFileCount; ++i) readFile(kFixtureFiles[i].name, &run->answers[kFirstWiderCase + i]);
    for (i = 0; i < kWiderFileCount; ++i) readFile(kWiderFiles[i].name, &run->answers[kFirstWiderOnlyCase + i]);
    readingWider = 0;
    currentShift = 0;
    setFpControl(startedControl);
}

static DWORD WINAPI runOnThread(LPVOID run) {
    runCases((const Run*)run);
    return 0;
}

static const char* caseName(size_t i) {
    if (i == 0) return "the save";
    if (i == 1) return "reading the saved file";
    if (i == 2) return "the kernel services";
    if (i >= kFirstWiderOnlyCase) return kWiderFiles[i - kFirstWiderOnlyCase].name;
    if (i >= kFirstWiderCase) return kFixtureFiles[i - kFirstWiderCase].name; /* through the wider pair */
    return kFixtureFiles[i - kFirstFixtureCase].name;
}

/* Each answer of run against the aligned run's. */
static void compareAnswers(const Run* run, const Answer* expected) {
    size_t i;
    currentRun = run;
    for (i = 0; i < kCaseCount; ++i) {
        const Answer* got = &run->answers[i];
        size_t at = 0;
        char text[400];
        if (got->length == expected[i].length && memcmp(got->bytes, expected[i].bytes, got->length) == 0) continue;
        while (at < got->length && at < expected[i].length && got->bytes[at] == expected[i].bytes[at]) ++at;
        snprintf(text, sizeof text, "%s%s%s: answered %lu bytes where the aligned run answered %lu, first apart at %lu",
                 caseName(i), i >= kFirstFixtureCase ? ", " : "",
                 i >= kFirstFixtureCase ? kFixtureFiles[i - kFirstFixtureCase].what : "", (unsigned long)got->length,
                 (unsigned long)expected[i].length, (unsigned long)at);
        fail(text);
    }
}

/* The aligned run's answers must be right in themselves: the save done, every file described and
 * loaded, and the saved file's rows the very pixels saved. */
static void checkAlignedAnswers(const Answer* answers) {
    size_t i;
    if (answers[0].result != ResultSuccess) fail("fltSave did not succeed");
    for (i = 1; i < kCaseCount; ++i) {
        char text[200];
        if (answers[i].result == ResultSuccess && !answers[i].overflowed) continue;
        snprintf(text, sizeof text, "%s: answered %ld", caseName(i), (long)answers[i].result);
        fail(text);
    }
    if (answers[1].rowsUnlikeSaved != 0 || answers[1].rows != kSavedHeight)
        fail("the saved file does not load as saved");
}

static int writeWiderFiles(void) {
    size_t i;
    for (i = 0; i < kWiderFileCount; ++i) {
        FILE* file = fopen(kWiderFiles[i].name, "wb");
        const size_t length = strlen(kWiderFiles[i].text);
        if (file == NULL) return 0;
        if (fwrite(kWiderFiles[i].text, 1, length, file) != length) {
            fclose(file);
            return 0;
        }
        if (fclose(file) != 0) return 0;
    }
    return 1;
}

static HMODULE loadLibrary(const char* folder, const char* name) {
    char path[MAX_PATH + 32];
    snprintf(path, sizeof path, "%s\\%s", folder, name);
    return (HMODULE)afterCall("LoadLibraryA", SHIFTED_CALL(LoadLibraryA, (uintptr_t)path));
}

static LONG WINAPI reportFault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* fault = exception->ExceptionRecord;
    char module[MAX_PATH] = "an unknown module", run[160] = "while loading the libraries";
    HMODULE base = NULL;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           (LPCSTR)fault->ExceptionAddress, &base)) {
        GetModuleFileNameA(base, module, sizeof module);
    }
    if (currentRun != NULL) describeRun(currentRun, run, sizeof run);
    fprintf(stderr, "FAIL: exception %08lX at %s+0x%lX (%s)\n", (unsigned long)fault->ExceptionCode, module,
            (unsigned long)((uintptr_t)fault->ExceptionAddress - (uintptr_t)base), run);
    fflush(stderr);
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

static Answers alignedAnswers, runAnswers;

int main(void) {
    char folder[MAX_PATH];
    char* slash;
    HMODULE module, kernel;
    DWORD length;
    int thread, shift, mode, runs = 0;
    size_t i;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportFault);
    startedControl = currentFpControl();
    length = GetModuleFileNameA(NULL, folder, sizeof folder);
    if (length == 0 || length >= sizeof folder || (slash = strrchr(folder, '\\')) == NULL) return 2;
    *slash = '\0';
    if (!writeFixtureFiles() || !writeWiderFiles()) {
        fprintf(stderr, "FAIL: cannot write the files to read\n");
        return 2;
    }
    /* The libraries start up (the module loads the companion) at a shifted stack too. */
    {
        static Run loading;
        loading.shift = kShifts[kShiftCount - 1];
        loading.control = startedControl;
        currentRun = &loading;
        currentShift = loading.shift;
        module = loadLibrary(folder, "ZPEPS80N.DLL");
        kernel = module != NULL ? loadLibrary(folder, "QXKRN80N.DLL") : NULL;
        currentShift = 0;
    }
    if (kernel == NULL) {
        fprintf(stderr, "FAIL: cannot load the libraries from %s (error %lu)\n", folder, (unsigned long)GetLastError());
        return 2;
    }
    lib.info = entryAt(module, FltOrdinalInfo);
    lib.load = entryAt(module, FltOrdinalLoad);
    lib.save = entryAt(module, FltOrdinalSave);
    lib.infoEx = entryAt(module, FltOrdinalInfoEx);
    lib.loadEx = entryAt(module, FltOrdinalLoadEx);
    lib.alloc = entryAt(kernel, KernelOrdinalAlloc);
    lib.allocEx = entryAt(kernel, KernelOrdinalAllocEx);
    lib.free = entryAt(kernel, KernelOrdinalFree);
    lib.open = entryAt(kernel, KernelOrdinalOpen);
    lib.close = entryAt(kernel, KernelOrdinalClose);
    lib.read = entryAt(kernel, KernelOrdinalRead);
    lib.seek = entryAt(kernel, KernelOrdinalSeek);
    lib.write = entryAt(kernel, KernelOrdinalWrite);
    lib.initBitmap = entryAt(kernel, KernelOrdinalInitBitmap);
    lib.createPalette = entryAt(kernel, KernelOrdinalCreatePalette);
    lib.freeBitmap = entryAt(kernel, KernelOrdinalFreeBitmap);
    lib.destroyPalette = entryAt(kernel, KernelOrdinalDestroyPalette);
    lib.paletteEntries = entryAt(kernel, KernelOrdinalPaletteEntries);
    if (!lib.info || !lib.load || !lib.save || !lib.infoEx || !lib.loadEx || !lib.alloc || !lib.allocEx || !lib.free ||
        !lib.open || !lib.close || !lib.read || !lib.seek || !lib.write || !lib.initBitmap || !lib.createPalette ||
        !lib.freeBitmap || !lib.destroyPalette || !lib.paletteEntries) {
        fprintf(stderr, "FAIL: the libraries lack an entry point\n");
        return 2;
    }

    for (thread = 0; thread < 2; ++thread) {
        for (shift = 0; shift < kShiftCount; ++shift) {
            for (mode = 0; mode < kFpModeCount; ++mode) {
                Run run;
                const int first = runs == 0;
                run.shift = kShifts[shift];
                run.fpMode = mode;
                run.onNewThread = thread;
                run.control = fpControlFor(mode, startedControl);
                run.answers = first ? alignedAnswers : runAnswers;
                if (thread) {
                    HANDLE handle = CreateThread(NULL, 0, runOnThread, &run, 0, NULL);
                    if (handle == NULL) {
                        fail("cannot start a thread");
                        continue;
                    }
                    WaitForSingleObject(handle, INFINITE);
                    CloseHandle(handle);
                } else {
                    runCases(&run);
                }
                if (first) {
                    checkAlignedAnswers(alignedAnswers);
                } else {
                    compareAnswers(&run, alignedAnswers);
                }
                ++runs;
            }
        }
    }
    currentRun = NULL;
    FreeLibrary(kernel);
    FreeLibrary(module);
    removeFixtureFiles();
    for (i = 0; i < kWiderFileCount; ++i) remove(kWiderFiles[i].name);
    remove(kSavedName);
    if (failures != 0) return 1;
    printf(
        "%d runs (stack shifts of %s, main and new threads, four floating-point settings): "
        "every answer the aligned run's\n",
        runs, kShiftsText);
    return 0;
}
