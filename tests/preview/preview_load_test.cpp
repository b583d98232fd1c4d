// fltLoad of format-63 files, through the built module and the fake companion beside it.
#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

// Each table row has fltLoad read a file that is whole, cut inside its header or never written,
// with the companion's load result planted in the fake TIFF. The result, the call count and the
// held resources are checked for every row. Rows that reach the companion go on to the journal,
// which shows how open, seek and close behaved during the call, and to the pixels delivered.
enum class FileKind { Preview, ShortHeader, Missing };

struct LoadCase {
    const char* name;
    FileKind kind;
    int32_t companionResult;
    int32_t result;
    bool companionCalled;
};

// Unlike identification, a load passes the companion's result on unchanged: -3 stays -3. In the
// last two rows the planted 1 is never used, as the module fails first.
const LoadCase kLoadCases[] = {
    {"companion loads", FileKind::Preview, 1, 1, true},
    {"companion fails", FileKind::Preview, -3, -3, true},
    {"companion returns 0", FileKind::Preview, 0, 0, true},
    {"header shorter than 30 bytes", FileKind::ShortHeader, 1, -7, false},
    {"file missing", FileKind::Missing, 1, -10, false},
};

TEST_F(PreviewModule, LoadsThroughTheCompanion) {
    const int32_t width = 7, height = 5;
    const std::string pixels = testPixels(width, height, 2);
    for (const LoadCase& c : kLoadCases) {
        // The first argument is the answer to fltInfo, the second the one to fltLoad, so only the
        // load varies here.
        const std::string tiff = fakeTiff(1, c.companionResult, width, height, pixels);
        const std::string eps = shortPreviewEps(tiff, true, 40);
        TempFile file;
        if (c.kind == FileKind::Preview) writeFileBytes(file.path(), eps);
        // 29 bytes is the longest header that is still too short.
        if (c.kind == FileKind::ShortHeader) writeFileBytes(file.path(), eps.substr(0, 29));
        journal() = FakeCompanionJournal{};

        // Declared here rather than inside the helper, so that its address can be compared with
        // the one the companion saw.
        FltLoadRequest request;
        const LoadOutcome outcome = hostLoad(library_, file.path(), width, &request);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        expectNothingHeld(afterLoad_, c.name);
        EXPECT_EQ(journal().loadCalls, c.companionCalled ? 1 : 0) << c.name;
        if (!c.companionCalled) continue;
        EXPECT_EQ(journal().lastRequest, &request) << c.name;
        EXPECT_GE(journal().openedHandle, 0) << c.name;
        EXPECT_EQ(std::string(journal().firstBytes, 8), "FAKETIFF") << c.name << ": the open leaves the window start";
        EXPECT_EQ(journal().sizeFromEnd, int32_t(tiff.size())) << c.name;
        EXPECT_EQ(journal().closeResult, 0) << c.name;
        EXPECT_EQ(journal().readAfterClose, 8) << c.name << ": the close leaves the file open";
        EXPECT_EQ(journal().hooksDefaultInCall, 0) << c.name;
        // Holds for the rows returning -3 and 0 too: rows already delivered stay with the host
        // whatever the result.
        EXPECT_EQ(outcome.rows, pixels) << c.name;
        EXPECT_EQ(outcome.rowCount, height) << c.name;
    }
}

}  // namespace
