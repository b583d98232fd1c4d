// A small host for tests that drive the built module through its entry points: the module loaded once
// per program like a toolkit host loads it, and callbacks that keep rows and count what was called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_library.h"
#include "tests/support/test_images.h"

const ModuleLibrary& moduleUnderTest();

// fltInfo on a file the host opens itself; the handle is closed again.
int32_t hostIdentify(const std::string& path, FltFileInfo* info);

struct LoadOutcome {
    int32_t result = 0;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int32_t> rowFlags;
};

// fltLoad with the description the host already has; the bitmap's storage and palette are released.
LoadOutcome hostLoad(const std::string& path, const FltFileInfo& described, uint32_t readBufferSize = 4096);

struct SaveOutcome {
    int32_t result = 0;
    int prepareCalls = 0;
    int releaseCalls = 0;
    std::vector<int32_t> fetchedRows;
};

// fltSave of an 8-bit image; rowOrder 2 stores the image bottom row first, as such a host would.
SaveOutcome saveImage(const std::string& path, const TestImage& image, int32_t rowOrder = 0);
