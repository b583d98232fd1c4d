// Every allocation of every entry point made to fail in turn, and every write of a save made to come up
// short in turn, on a set of representative files: each run gives its documented result, releases every
// block, closes every file, puts the kernel's hooks back and releases the host's view exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "filter/result_codes.h"
#include "tests/robustness/test_host.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/tiff_files.h"

namespace {

// What one run of a scenario reports. Identify and load scenarios leave both call counts at 0, so
// the balance check after a failed allocation holds for them without effect; save scenarios fill
// the counts from their SaveOutcome.
struct Run {
    int32_t result;
    int prepareCalls;
    int releaseCalls;
};

// One repeatable operation on one file. The closure is called once cleanly and once more for each
// failure, so it captures its inputs by value and must give the same allocations and writes every
// time.
struct Scenario {
    std::string name;
    std::function<Run()> run;
    int32_t cleanResult;
};

struct Totals {
    int scenarios = 0;
    int allocationRuns = 0;
    int writeRuns = 0;
};

// Kept outside injectEveryFailure, whose ASSERT_EQ needs a function returning void; the test
// prints the sums once all scenarios have run.
Totals totals;

// Runs a scenario cleanly to count its allocations and writes, then again with each one failing.
void injectEveryFailure(const Scenario& scenario) {
    FailureControlsOff off;
    // Taken once, before the clean run, and compared after every run of this scenario, so a block
    // left behind by an early failure cannot become part of a later baseline.
    KernelSnapshot before;
    // The kernel's counts run on across scenarios, so only the difference belongs to this run: 40
    // before and 46 after mean six allocations to fail, numbered 1 to 6.
    const int32_t allocationsBefore = KernelTestAllocationCount();
    const int32_t writesBefore = KernelTestWriteCount();
    const Run clean = scenario.run();
    const int32_t allocations = KernelTestAllocationCount() - allocationsBefore;
    const int32_t writes = KernelTestWriteCount() - writesBefore;
    // On a wrong clean result this returns from the function only: the scenario is neither
    // injected nor counted, and the test goes on with the next one.
    ASSERT_EQ(clean.result, scenario.cleanResult) << scenario.name;
    expectNothingHeld(before, scenario.name.c_str());
    ++totals.scenarios;

    // Failing number n lets the n - 1 allocations before it succeed, so each pass leaves the code
    // under test one more block to release. A scenario without allocations skips the loop.
    for (int32_t failing = 1; failing <= allocations; ++failing) {
        const std::string where = scenario.name + ", allocation " + std::to_string(failing);
        KernelTestFailAllocation(failing);
        const Run run = scenario.run();
        // Put back to 0 before the checks, so that the injection covers the scenario alone.
        KernelTestFailAllocation(0);
        EXPECT_EQ(run.result, ResultNoMemory) << where;
        // Equality rather than 1, because an allocation may fail before the view is prepared, and
        // then neither call is due.
        EXPECT_EQ(run.releaseCalls, run.prepareCalls) << where;
        expectNothingHeld(before, where.c_str());
        ++totals.allocationRuns;
    }
    for (int32_t failing = 1; failing <= writes; ++failing) {
        const std::string where = scenario.name + ", write " + std::to_string(failing);
        KernelTestShortWrite(failing);
        const Run run = scenario.run();
        KernelTestShortWrite(0);
        EXPECT_EQ(run.result, ResultWriteError) << where;
        // A write can only come up short once the save has begun writing, so here the view must
        // have been prepared and released exactly once. A write during an identify or load
        // scenario would fail this, since those report 0.
        EXPECT_EQ(run.releaseCalls, 1) << where;
        EXPECT_EQ(run.prepareCalls, 1) << where;
        expectNothingHeld(before, where.c_str());
        ++totals.writeRuns;
    }
}

Scenario identifyScenario(const std::string& name, const std::string& path, int32_t expected) {
    return {name,
            [path] {
                FltFileInfo info = {};
                return Run{hostIdentify(path, &info), 0, 0};
            },
            expected};
}

Scenario loadScenario(const std::string& name, const std::string& path, uint32_t readBufferSize) {
    // Identified once while the scenario is built, so these allocations are not counted as the
    // load's own.
    FltFileInfo described = {};
    EXPECT_EQ(hostIdentify(path, &described), ResultSuccess) << name;
    return {name,
            [path, described, readBufferSize] {
                return Run{hostLoad(path, described, readBufferSize).result, 0, 0};
            },
            ResultSuccess};
}

Scenario saveScenario(const std::string& name, const std::string& path, const TestImage& image, int32_t rowOrder) {
    return {name,
            [path, image, rowOrder] {
                const SaveOutcome outcome = saveImage(path, image, rowOrder);
                return Run{outcome.result, outcome.prepareCalls, outcome.releaseCalls};
            },
            ResultSuccess};
}

}  // namespace

TEST(FailureInjection, EveryAllocationAndEveryWriteOfEveryEntryPoint) {
    // Five text files, three with a binary header, two saves and one written file take indexes 0
    // to 10. The scenarios copy only the paths, so the vector has to live until they have all run.
    std::vector<TempFile> files(12);
    std::vector<Scenario> scenarios;
    int next = 0;
    for (int32_t bits : {1, 4, 8, 24, 32}) {
        const TempFile& file = files[size_t(next++)];
        writeFileBytes(file.path(), hexEpsFile(patternImage(13, 5, bits, uint32_t(bits))));
        const std::string name = std::to_string(bits) + "-bit text EPS";
        scenarios.push_back(identifyScenario("identify " + name, file.path(), ResultSuccess));
        // A read buffer of 7 bytes is smaller than one row of digits in most of these files: 13
        // pixels of 8 bits make 26 digits.
        scenarios.push_back(loadScenario("load " + name, file.path(), 7));
    }
    for (int32_t bits : {1, 8, 24}) {
        const TempFile& file = files[size_t(next++)];
        const TestImage preview = patternImage(11, 6, bits, uint32_t(100 + bits));
        // The PostScript part stays a fixed 2 x 2 image; only the TIFF preview changes with the
        // bit depth.
        writeFileBytes(file.path(), binaryHeaderEps(hexEpsFile(patternImage(2, 2, 8)), uncompressedTiff(preview)));
        const std::string name = std::to_string(bits) + "-bit binary-header EPS";
        scenarios.push_back(identifyScenario("identify " + name, file.path(), ResultSuccess));
        scenarios.push_back(loadScenario("load " + name, file.path(), 4096));
    }
    const TestImage image = patternImage(61, 4, 8, 7);
    for (int32_t rowOrder : {0, 2}) {
        scenarios.push_back(
            saveScenario("save, row order " + std::to_string(rowOrder), files[size_t(next++)].path(), image, rowOrder));
    }
    // A file the module wrote itself, read back.
    const TempFile& written = files[size_t(next++)];
    ASSERT_EQ(saveImage(written.path(), image).result, ResultSuccess);
    scenarios.push_back(identifyScenario("identify a written file", written.path(), ResultSuccess));
    scenarios.push_back(loadScenario("load a written file", written.path(), 4096));

    for (const Scenario& scenario : scenarios) injectEveryFailure(scenario);
    std::cout << "failure injection: " << totals.scenarios << " scenarios, " << totals.allocationRuns
              << " runs with a failing allocation, " << totals.writeRuns << " runs with a short write\n";
}
