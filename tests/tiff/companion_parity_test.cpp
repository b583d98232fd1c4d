// The parity set: binary-header EPS files found by fuzzing the preview load for 20 minutes (those with
// the binary magic as found, the others behind the header the fuzz host puts in front of them), the set
// minimised to what reaches different code. Most are damaged. Every target must give the answers
// committed beside them (made natively: `preview-answers *.eps > answers.txt`), so a host gets the same
// answer from the same file everywhere.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_files.h"
#include "tests/tiff/preview_answers.h"

namespace {

TEST(CompanionParity, EveryParityFileGivesTheCommittedAnswer) {
    ModuleLibrary module;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &module));
    const std::string folder = std::string(ZP_TIFF_FIXTURES) + "/parity/";
    std::istringstream answers(readFileBytes(folder + "answers.txt"));
    std::string line;
    int files = 0;
    while (std::getline(answers, line)) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string name = line.substr(0, colon);
        EXPECT_EQ(previewAnswer(module, folder + name), line.substr(colon + 2)) << name;
        ++files;
    }
    EXPECT_GT(files, 0) << "answers.txt names no file";
    unloadModuleLibrary(&module);
}

}  // namespace
