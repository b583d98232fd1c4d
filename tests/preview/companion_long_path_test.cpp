// A module whose own path does not fit the 512-byte name buffer loads no companion: the name the
// system gives back is cut short, and although its folder part may look whole, it cannot be trusted.
// Off Windows only, where such paths can be loaded at all.
#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"

#if !defined(_WIN32)
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A folder under root whose ZPEPS80N.DLL path is exactly pathLength characters long.
std::string folderForModulePath(const std::string& root, size_t pathLength) {
    const size_t nameLength = std::string("/ZPEPS80N.DLL").size();
    std::string folder = root;
    while (folder.size() + nameLength < pathLength) {
        const size_t room = pathLength - nameLength - folder.size() - 1;
        folder += "/" + std::string(room < 100 ? room : 100, 'd');
    }
    return folder;
}

// The folder that the module's name, cut to the 511 characters the buffer holds, would point at.
std::string folderOfCutName(const std::string& modulePath) {
    const std::string cut = modulePath.substr(0, 511);
    return cut.substr(0, cut.rfind('/'));
}

enum class CompanionIn { ModuleFolder, FolderOfCutName };

struct LongPathCase {
    size_t pathLength;
    CompanionIn companionIn;
    bool companionLoaded;
};

const LongPathCase kLongPathCases[] = {
    {511, CompanionIn::ModuleFolder, true},
    {512, CompanionIn::ModuleFolder, false},
    // Cut inside the folder part: what the cut name points at is another folder, never to be loaded from.
    {600, CompanionIn::FolderOfCutName, false},
};

TEST(CompanionLongPath, NoCompanionForAModulePathThatDoesNotFit) {
    const std::string root = inFolder(programFolder(), "long-path");
    const std::string companion = inFolder(inFolder(programFolder(), "info-only-companion"), "ZPTIF80N.DLL");
    for (const LongPathCase& c : kLongPathCases) {
        SCOPED_TRACE(c.pathLength);
        fs::remove_all(root);
        const std::string folder = folderForModulePath(root, c.pathLength);
        fs::create_directories(folder);
        const std::string module = inFolder(folder, "ZPEPS80N.DLL");
        ASSERT_EQ(module.size(), c.pathLength);
        fs::copy_file(inFolder(programFolder(), "ZPEPS80N.DLL"), module);
        const std::string companionFolder =
            c.companionIn == CompanionIn::ModuleFolder ? folder : folderOfCutName(module);
        const std::string placed = inFolder(companionFolder, "ZPTIF80N.DLL");
        fs::copy_file(companion, placed);

        ModuleLibrary library;
        ASSERT_TRUE(loadModuleLibrary(module, &library));
        EXPECT_EQ(libraryLoaded(placed), c.companionLoaded);
        TempFile file;
        writeFileBytes(file.path(), shortPreviewEps("any TIFF data"));
        EXPECT_EQ(hostIdentify(library, file.path()).result, c.companionLoaded ? 1 : 0);
        unloadModuleLibrary(&library);
    }
    fs::remove_all(root);
}

}  // namespace
#endif
