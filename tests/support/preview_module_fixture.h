// The built module loaded from a folder of its own, as a host loads it, with the fake companion
// beside it or with no companion; and a host's side of fltInfo and fltLoad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_companion.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"

std::string fakeCompanionFolder();
std::string moduleAloneFolder();
std::string inFolder(const std::string& folder, const char* fileName);
// The handle the system gives the module in its notifications: the module's load address.
void* systemModuleHandle(const ModuleLibrary& library);
// Whether the library at path is loaded in this process; takes no reference of its own.
bool libraryLoaded(const std::string& path);

// What fltInfo gave: its result and the record it filled.
struct InfoOutcome {
    int32_t result;
    FltFileInfo info;
};
// The host opens the file, calls fltInfo on its handle and closes it; info.format starts at -1.
InfoOutcome hostIdentify(const ModuleLibrary& library, const std::string& path);

// What fltLoad gave: its result and the rows the host received, joined.
struct LoadOutcome {
    int32_t result;
    std::string rows;
    int32_t rowCount;
};
// The host describes the file as format 63 and collects rows of width bytes; request, when given,
// receives the record the host passed.
LoadOutcome hostLoad(const ModuleLibrary& library, const std::string& path, int32_t width,
                     FltLoadRequest* request = nullptr);

class PreviewModule : public testing::Test {
protected:
    // Loads the copy beside the fake companion.
    void SetUp() override { loadFrom(fakeCompanionFolder()); }
    void TearDown() override;
    void loadFrom(const std::string& folder);
    // The calling thread's journal of the fake companion.
    FakeCompanionJournal& journal();

    KernelSnapshot beforeLoad_;
    KernelSnapshot afterLoad_;
    ModuleLibrary library_;
    FakeJournalEntry journalEntry_ = nullptr;
};
