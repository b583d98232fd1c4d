// The built module beside a companion that exports fltInfo but no fltLoad: binary-header files are
// identified through it, their loads are refused before the file is opened, and on Windows the
// companion is loaded with the error mode that keeps the system's message boxes away.
#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using CompanionCount = int32_t(FLT_CALL*)();
using CompanionMode = uint32_t(FLT_CALL*)();

std::string infoOnlyFolder() { return inFolder(programFolder(), "info-only-companion"); }

class InfoOnlyCompanion : public PreviewModule {
protected:
    void SetUp() override {
        loadFrom(infoOnlyFolder());
        companion_ = openLibrary(inFolder(infoOnlyFolder(), "ZPTIF80N.DLL"));
        ASSERT_NE(companion_, nullptr);
    }
    void TearDown() override {
        closeLibrary(companion_);
        PreviewModule::TearDown();
    }
    int32_t companionCalls() {
        return reinterpret_cast<CompanionCount>(libraryExport(companion_, "infoOnlyCompanionCalls"))();
    }
    void* companion_ = nullptr;
};

TEST_F(InfoOnlyCompanion, IdentifiesThroughItButRefusesLoadsBeforeOpening) {
    ASSERT_TRUE(libraryLoaded(inFolder(infoOnlyFolder(), "ZPTIF80N.DLL"))) << "the module loaded it";
    TempFile file;
    writeFileBytes(file.path(), shortPreviewEps("any TIFF data"));
    const InfoOutcome info = hostIdentify(library_, file.path());
    EXPECT_EQ(info.result, 1);
    EXPECT_EQ(info.info.format, 63);
    EXPECT_EQ(info.info.width, 3);
    EXPECT_EQ(companionCalls(), 1);
    // Without the companion's fltLoad even a missing file gives -9, not -10: nothing is opened.
    for (const std::string& path : {file.path(), inFolder(infoOnlyFolder(), "missing.eps")}) {
        EXPECT_EQ(hostLoad(library_, path, 1).result, -9) << path;
    }
    expectNothingHeld(afterLoad_);
}

#if defined(_WIN32)
TEST_F(InfoOnlyCompanion, IsLoadedWithoutCriticalErrorAndOpenFileBoxes) {
    const auto mode = reinterpret_cast<CompanionMode>(libraryExport(companion_, "infoOnlyCompanionErrorMode"));
    EXPECT_EQ(mode() & 0x8001u, 0x8001u);
}
#endif

}  // namespace
