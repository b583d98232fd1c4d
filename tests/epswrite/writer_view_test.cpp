// The writer and the host's 8-bit view: the flag word as it stands at each fetch, and a view whose
// size differs from the source bitmap's (declared size and bytes per row from the view, rows and
// bounding box from the source).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/save_host.h"
#include "tests/support/test_files.h"

namespace {

struct ViewHost {
    FltBitmap source{};
    FltBitmap converted{};
    std::vector<uint8_t> rowBuffer = std::vector<uint8_t>(64, 0xAB);
    uint32_t* flagsSlot = nullptr;
    std::vector<uint32_t> flagsAtFetch;
};

thread_local ViewHost* host = nullptr;

constexpr uint32_t kHostBit = 0x10;
constexpr uint32_t kBitSetInPrepare = 0x4;
constexpr uint32_t kBitSetInFetch = 0x1000;

int32_t FLT_CALL prepare(FltBitmap*, FltBitmap** converted, int32_t, uint32_t* flags, uint8_t** rowBuffer, int32_t,
                         HostWord, HostWord, HostWord*) {
    *converted = &host->converted;
    *rowBuffer = host->rowBuffer.data();
    host->flagsSlot = flags;
    *flags |= kBitSetInPrepare;
    return 1;
}

// Each fetch changes the host's flag word through the address prepare was given, so the next fetch
// shows whether the writer passes the word as it stands or a copy from earlier.
int32_t FLT_CALL fetch(FltBitmap*, FltBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t flags, HostWord,
                       HostWord, HostWord) {
    host->flagsAtFetch.push_back(flags);
    *host->flagsSlot |= kBitSetInFetch << host->flagsAtFetch.size();
    for (size_t i = 0; i < host->rowBuffer.size(); ++i) rowBuffer[i] = uint8_t(rowIndex * 16 + int(i));
    return 1;
}

int32_t FLT_CALL release(FltBitmap*, FltBitmap**, uint32_t*, uint8_t**, HostWord*) { return 0; }

// A save of the view host's source through its three callbacks, as both tests make it.
FltSaveRequest viewSaveRequest(const TempFile& file, ViewHost& view) {
    FltSaveRequest request = {};
    request.fileName = file.c_str();
    request.bitmap = &view.source;
    request.bitsPerPixel = 8;
    request.flags = kHostBit;
    request.prepareCallback = &prepare;
    request.fetchRowCallback = &fetch;
    request.releaseCallback = &release;
    return request;
}

struct ViewCase {
    const char* name;
    int32_t sourceWidth, sourceHeight;
    int32_t viewWidth, viewHeight;
    std::vector<std::string> header;  // lines 2, 3 and 5 to 8
    std::vector<std::string> rows;
};

const ViewCase kViewCases[] = {
    {"view wider and shorter than the source",
     3,
     2,
     5,
     1,
     {"%%TemplateBox:0 0 5 1", "%%BoundingBox: 0 0 3 2", "/width 5 def", "/height 1 def", "/pixwidth 3 def",
      "/pixheight 2 def"},
     {"0001020304", "1011121314"}},
    {"view of negative size",
     4,
     1,
     -1,
     -2,
     {"%%TemplateBox:0 0 4294967295 4294967294", "%%BoundingBox: 0 0 5 1", "/width 4294967295 def",
      "/height 4294967294 def", "/pixwidth 5 def", "/pixheight 1 def"},
     {""}},
};

TEST(WriterView, DeclaredSizeFollowsTheViewRowsFollowTheSource) {
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        ViewHost view;
        view.source.width = c.sourceWidth;
        view.source.height = c.sourceHeight;
        view.converted.width = c.viewWidth;
        view.converted.height = c.viewHeight;
        host = &view;
        TempFile file;
        FltSaveRequest request = viewSaveRequest(file, view);
        const KernelSnapshot before;

        EXPECT_EQ(fltSave(&request), ResultSuccess);

        const std::vector<std::string> lines = splitLines(readFileBytes(file.path()));
        ASSERT_EQ(lines.size(), 19 + c.rows.size() + 2);
        const std::vector<std::string> header = {lines[1], lines[2], lines[4], lines[5], lines[6], lines[7]};
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 19, lines.end() - 2), c.rows);
        expectNothingHeld(before);
        host = nullptr;
    }
}

TEST(WriterView, EachFetchGetsTheFlagWordAsItStandsThen) {
    ViewHost view;
    view.source.width = view.converted.width = 2;
    view.source.height = view.converted.height = 3;
    host = &view;
    TempFile file;
    FltSaveRequest request = viewSaveRequest(file, view);

    EXPECT_EQ(fltSave(&request), ResultSuccess);

    const uint32_t afterPrepare = kHostBit | kSaveFlagConverting | kBitSetInPrepare;
    EXPECT_EQ(view.flagsAtFetch, (std::vector<uint32_t>{afterPrepare, afterPrepare | kBitSetInFetch << 1,
                                                        afterPrepare | kBitSetInFetch << 1 | kBitSetInFetch << 2}));
    EXPECT_EQ(view.flagsSlot, &request.flags);
    host = nullptr;
}

}  // namespace
