// fltInfo on binary-header EPS files, through the built module and the fake companion beside it.
#include <cstring>

#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

// Each table row has fltInfo identify a generated EPS whose embedded fake TIFF carries the answer
// the companion will give. The row's file is written, the journal reset and hostIdentify run; its
// outcome is then held against the row and, where the companion was called, against what the
// journal recorded. A second test builds the request by hand and checks that the companion
// receives that very record.
struct IdentifyCase {
    const char* name;
    bool withTiff;
    int32_t companionResult;
    int32_t result;
    int32_t format;  // -1: the host's value, untouched
    bool companionCalled;
};

// Only an answer of 1 counts as success: -7 and 2 both come back as 0. The format becomes 63 on
// success alone; after other answers the companion's own kFakeFormat is still there.
const IdentifyCase kIdentifyCases[] = {
    {"companion accepts", true, 1, 1, 63, true},
    {"companion declines", true, 0, 0, kFakeFormat, true},
    {"companion fails", true, -7, 0, kFakeFormat, true},
    {"companion answers other than 1", true, 2, 0, kFakeFormat, true},
    {"no TIFF preview", false, 1, 0, -1, false},
};

TEST_F(PreviewModule, IdentifiesThroughTheCompanion) {
    const std::string pixels = testPixels(7, 5, 1);
    for (const IdentifyCase& c : kIdentifyCases) {
        const std::string tiff = fakeTiff(c.companionResult, 1, 7, 5, pixels);
        TempFile file;
        writeFileBytes(file.path(), shortPreviewEps(tiff, c.withTiff, 13));
        // The journal outlives a row, so without this reset infoCalls would add up over the table.
        journal() = FakeCompanionJournal{};

        const InfoOutcome outcome = hostIdentify(library_, file.path());
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(outcome.info.format, c.format) << c.name;
        expectNothingHeld(afterLoad_, c.name);
        EXPECT_EQ(journal().infoCalls, c.companionCalled ? 1 : 0) << c.name;
        if (!c.companionCalled) continue;
        // What the companion saw: the TIFF section as a whole file, with the hooks exchanged.
        EXPECT_EQ(std::string(journal().firstBytes, 8), "FAKETIFF") << c.name;
        // A seek to the end must give the TIFF's length, not that of the larger EPS around it.
        EXPECT_EQ(journal().sizeFromEnd, int32_t(tiff.size())) << c.name;
        EXPECT_EQ(journal().hooksDefaultInCall, 0) << c.name;
        // The companion's description stays, whatever it answered.
        EXPECT_EQ(outcome.info.width, 7) << c.name;
        EXPECT_EQ(outcome.info.height, 5) << c.name;
        EXPECT_STREQ(outcome.info.compression, "Fake") << c.name;
    }
}

TEST_F(PreviewModule, HandsTheCompanionTheHostsOwnRecord) {
    TempFile file;
    writeFileBytes(file.path(), shortPreviewEps(fakeTiff(1, 1, 1, 1, "x")));
    FltFileInfo info = {};
    FltInfoRequest request = {};
    // The rest of the request is zero, so a nonzero pattern shows if the reserved bytes get
    // cleared.
    std::memset(request.hostReserved0, 0xA5, sizeof request.hostReserved0);
    request.fileInfo = &info;
    request.fileHandle = KernelOpen(file.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
    EXPECT_EQ(library_.info(&request), 1);
    KernelClose(request.fileHandle);
    EXPECT_EQ(journal().lastRequest, &request);
    EXPECT_EQ(request.hostReserved0[0], 0xA5);
}

}  // namespace
