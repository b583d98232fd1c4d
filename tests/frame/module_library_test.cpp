// The built ZPEPS80N.DLL as a host sees it: four entry points at their ordinals, and no others.
#include <gtest/gtest.h>

#include "tests/support/module_library.h"
#include "tests/support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

TEST(ModuleLibrary, LoadsAndOffersItsFourEntryPoints) {
    ModuleLibrary library;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &library));
    for (const char* name : {"DllMain", "fltInfo", "fltLoad", "fltSave"}) {
        EXPECT_NE(libraryExport(library.library, name), nullptr) << name << " is exported undecorated";
    }
#if defined(_WIN32)
    // The names lead to the ordinals' entry points, and nothing else is exported.
    EXPECT_EQ(libraryExport(library.library, "fltInfo"), reinterpret_cast<void*>(library.info));
    EXPECT_EQ(libraryExport(library.library, "fltSave"), reinterpret_cast<void*>(library.save));
    for (int ordinal : {2, 99, 103, 146, 203}) {
        EXPECT_EQ(GetProcAddress(static_cast<HMODULE>(library.library), MAKEINTRESOURCEA(ordinal)), nullptr)
            << "ordinal " << ordinal;
    }
    EXPECT_EQ(libraryExport(library.library, "fltInfo@4"), nullptr);
#endif
    unloadModuleLibrary(&library);
}
