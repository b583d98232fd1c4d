// The companion's path is built from the module's own, with the module's drive and separators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "preview/companion.h"

namespace {

struct PathCase {
    const char* name;
    const char* modulePath;
    const char* companionPath;
};

const PathCase kPathCases[] = {
    {"backslashes", R"(Z:\tmp\build\ZPEPS80N.DLL)", R"(Z:\tmp\build\ZPTIF80N.DLL)"},
    {"forward slashes", "C:/toolkit/filters/ZPEPS80N.DLL", "C:/toolkit/filters/ZPTIF80N.DLL"},
    {"drive, colon and file name", "C:ZPEPS80N.DLL", "C:ZPTIF80N.DLL"},
    {"file name alone", "zpeps80n.dll", "ZPTIF80N.DLL"},
    {"posix path", "/opt/zp/bin/ZPEPS80N.DLL", "/opt/zp/bin/ZPTIF80N.DLL"},
    {"network share", R"(\\server\share\ZPEPS80N.DLL)", R"(\\server\share\ZPTIF80N.DLL)"},
    {"forward slash after the last backslash", R"(C:\a/b\c/ZPEPS80N.DLL)", R"(C:\a/b\c/ZPTIF80N.DLL)"},
    {"backslash after the last forward slash", R"(C:/a\ZPEPS80N.DLL)", R"(C:/a\ZPTIF80N.DLL)"},
};

TEST(CompanionPath, ReplacesTheFileNamePart) {
    for (const PathCase& c : kPathCases) {
        char path[kModulePathCapacity] = {};
        std::strcpy(path, c.modulePath);
        EXPECT_TRUE(companionPathFromModulePath(path, kModulePathCapacity)) << c.name;
        EXPECT_STREQ(path, c.companionPath) << c.name;
    }
}

// The 12 characters of the companion's name and the terminating zero must fit behind the folder.
TEST(CompanionPath, RefusesANameThatDoesNotFit) {
    for (const size_t folderLength : {size_t(499), size_t(500), size_t(510)}) {
        // At most 511 characters, as the module's own name is fetched into the same buffer.
        const std::string modulePath = std::string(folderLength - 1, 'd') + "/E";
        char path[kModulePathCapacity] = {};
        std::strcpy(path, modulePath.c_str());
        const bool fits = folderLength + 12 + 1 <= kModulePathCapacity;
        EXPECT_EQ(companionPathFromModulePath(path, kModulePathCapacity), fits) << folderLength;
        EXPECT_EQ(std::string(path), fits ? modulePath.substr(0, folderLength) + "ZPTIF80N.DLL" : modulePath)
            << folderLength;
    }
}

}  // namespace
