// Loading the module's copies and playing the host's part for the DLL-level tests.
#include "tests/support/preview_module_fixture.h"

#include <cstring>
#include <filesystem>

#include "filter/result_codes.h"
#include "tests/support/test_files.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/harness/filter_requests.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Answers without looking at the file, so hostLoad reaches fltLoad whatever the module's own
// fltInfo would say.
int32_t FLT_CALL describesAPreview(const char*, FltFileInfo* info) {
    info->format = 63;
    return 1;
}

// userData carries the address of the LoadOutcome that hostLoad set up. Rows are joined in the
// order they arrive, each cut to the bitmap's width in bytes, so this suits 8-bit rows.
int32_t FLT_CALL collectRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    auto* outcome = reinterpret_cast<LoadOutcome*>(userData);
    outcome->rows.append(reinterpret_cast<const char*>(row), size_t(bitmap->width));
    ++outcome->rowCount;
    return 1;
}

}  // namespace

std::string fakeCompanionFolder() { return inFolder(programFolder(), "preview-fake"); }
std::string moduleAloneFolder() { return inFolder(programFolder(), "preview-alone"); }

std::string inFolder(const std::string& folder, const char* fileName) {
    return (std::filesystem::path(folder) / fileName).string();
}

void* systemModuleHandle(const ModuleLibrary& library) {
#if defined(_WIN32)
    return library.library;
#else
    Dl_info info;
    // Any address inside the library would do; the exported info function is one at hand, and
    // dladdr gives the base of the library containing it.
    return dladdr(reinterpret_cast<void*>(library.info), &info) != 0 ? info.dli_fbase : nullptr;
#endif
}

bool libraryLoaded(const std::string& path) {
#if defined(_WIN32)
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    // RTLD_NOLOAD finds the library only if it is already loaded, but a successful call still adds
    // a reference, which the dlclose gives back.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);
    return library != nullptr;
#endif
}

InfoOutcome hostIdentify(const ModuleLibrary& library, const std::string& path) {
    InfoOutcome outcome = {};
    outcome.info.format = -1;
    outcome.result = describeFile(library, path.c_str(), &outcome.info);
    return outcome;
}

LoadOutcome hostLoad(const ModuleLibrary& library, const std::string& path, int32_t width, FltLoadRequest* request) {
    LoadOutcome outcome = {};
    FltBitmap bitmap = {};
    FltLoadRequest ownRequest = {};
    // From here on request is never null, so the record is filled the same way with or without a
    // caller's copy.
    if (request == nullptr) request = &ownRequest;
    LoadCalls calls;
    calls.describe = &describesAPreview;
    calls.takeRow = &collectRow;
    // This points at a local, so the word serves this one load only.
    calls.userData = reinterpret_cast<HostWord>(&outcome);
    calls.readBufferSize = 0;
    *request = loadRequestFor(path.c_str(), &bitmap, calls);
    // collectRow takes its byte count from a bitmap's width, so it has to be set before the load
    // begins.
    bitmap.width = width;
    outcome.result = library.load(request);
    return outcome;
}

void PreviewModule::loadFrom(const std::string& folder) {
    // Taken before the library is loaded, so TearDown can tell whether loading and unloading
    // together left anything behind.
    beforeLoad_ = KernelSnapshot();
    ASSERT_TRUE(loadModuleLibrary(inFolder(folder, "ZPEPS80N.DLL"), &library_)) << folder;
    afterLoad_ = KernelSnapshot();
    const std::string companion = inFolder(folder, "ZPTIF80N.DLL");
    // With no companion loaded journalEntry_ stays null, and the test must not call journal().
    if (!libraryLoaded(companion)) return;
    void* companionLibrary = openLibrary(companion);
    journalEntry_ = reinterpret_cast<FakeJournalEntry>(libraryExport(companionLibrary, "fakeCompanionJournal"));
    // The module holds the companion; this test must not, or the unload could not be seen.
    closeLibrary(companionLibrary);
    // Clears what earlier tests on this thread may have recorded, so counts start at 0.
    if (journalEntry_ != nullptr) journal() = FakeCompanionJournal{};
}

// Each call asks the companion afresh, which gives the calling thread's journal; the companion
// must still be loaded.
FakeCompanionJournal& PreviewModule::journal() { return *journalEntry_(); }

void PreviewModule::TearDown() {
    if (library_.library != nullptr) unloadModuleLibrary(&library_);
    // Compared only after the unload, because blocks the module keeps while loaded are not leaks.
    EXPECT_EQ(KernelTestLiveBlocks(), beforeLoad_.blocks) << "blocks left after the unload";
    EXPECT_EQ(KernelTestOpenHandles(), beforeLoad_.handles);
}
