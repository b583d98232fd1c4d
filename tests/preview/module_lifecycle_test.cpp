// The module's start-up and shut-down under the system's loader: the companion found beside the module
// or missing, a second process attach, and an attach that cannot have its block.
#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/tiff_files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;

class ModuleAlone : public PreviewModule {
protected:
    void SetUp() override { loadFrom(moduleAloneFolder()); }
};

TEST_F(ModuleAlone, WithoutCompanionLoadsAndDeclinesPreviews) {
    TempFile file;
    writeFileBytes(file.path(), shortPreviewEps(fakeTiff(1, 1, 1, 1, "x")));
    EXPECT_EQ(hostIdentify(library_, file.path()).result, 0);
    expectNothingHeld(afterLoad_);
    // Refused before the file is opened, so a missing file does not give -10.
    EXPECT_EQ(hostLoad(library_, inFolder(moduleAloneFolder(), "missing.eps"), 1).result, -9);
    EXPECT_EQ(hostLoad(library_, file.path(), 1).result, -9);
    expectNothingHeld(afterLoad_);
}

TEST_F(PreviewModule, SecondProcessAttachDoesNotLoadTheCompanionAgain) {
    const std::string companion = inFolder(fakeCompanionFolder(), "ZPTIF80N.DLL");
    ASSERT_TRUE(libraryLoaded(companion));
    void* const module = systemModuleHandle(library_);
    EXPECT_EQ(library_.dllMain(module, kProcessAttach, nullptr), 1);
    EXPECT_EQ(KernelTestLiveBlocks(), afterLoad_.blocks) << "the thread keeps its block";
    EXPECT_EQ(library_.dllMain(module, kProcessDetach, nullptr), 1);
    EXPECT_TRUE(libraryLoaded(companion)) << "released before the last detach";

    TempFile file;
    writeFileBytes(file.path(), shortPreviewEps(fakeTiff(1, 1, 1, 1, "x")));
    EXPECT_EQ(hostIdentify(library_, file.path()).result, 1) << "the slot and the companion are still there";

    unloadModuleLibrary(&library_);
    EXPECT_FALSE(libraryLoaded(companion)) << "loaded twice, released once";
}

// A module that cannot have its first block holds nothing: the system refuses it, or, where the loader
// cannot refuse, the module declines every delegation.
TEST(ModuleRefused, AttachWithoutABlockHoldsNothing) {
    FailureControlsOff controlsOff;
    const KernelSnapshot before;
    ModuleLibrary library;
    KernelTestFailAllocation(1);
    const bool loaded = loadModuleLibrary(inFolder(fakeCompanionFolder(), "ZPEPS80N.DLL"), &library);
    KernelTestFailAllocation(0);
    EXPECT_FALSE(libraryLoaded(inFolder(fakeCompanionFolder(), "ZPTIF80N.DLL")));
#if defined(_WIN32)
    EXPECT_FALSE(loaded);
#else
    ASSERT_TRUE(loaded);
    TempFile file;
    writeFileBytes(file.path(), shortPreviewEps(fakeTiff(1, 1, 1, 1, "x")));
    EXPECT_EQ(hostIdentify(library, file.path()).result, -1);
#endif
    if (loaded) unloadModuleLibrary(&library);
    expectNothingHeld(before);
}

#if defined(_WIN32)
TEST(ModuleErrorMode, IsPutBackAfterTheCompanionLoad) {
    const UINT original = SetErrorMode(SEM_NOGPFAULTERRORBOX);
    ModuleLibrary library;
    ASSERT_TRUE(loadModuleLibrary(inFolder(moduleAloneFolder(), "ZPEPS80N.DLL"), &library));
    EXPECT_EQ(SetErrorMode(original), UINT(SEM_NOGPFAULTERRORBOX));
    unloadModuleLibrary(&library);
}
#endif

}  // namespace
