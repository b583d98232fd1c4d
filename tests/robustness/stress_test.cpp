// Many threads at once, each on its own files: saves, identifications and loads of both kinds of file.
// Every result and every pixel must be right, and the threads' per-thread state must not mix.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "filter/result_codes.h"
#include "tests/robustness/test_host.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/tiff_files.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 12;

// Plain ints are enough: each thread writes only its own element, and the main thread reads them
// after joining.
struct ThreadTally {
    int operations = 0;
    int wrong = 0;
};

// Counts a wrong result instead of stopping, so each thread performs the same number of operations
// whatever fails.
void check(bool right, ThreadTally& tally) {
    ++tally.operations;
    if (!right) ++tally.wrong;
}

// Runs five checks per round: save, identify and load of a text file, then identify and load of a
// file with a preview. Both files are reused, so each round also overwrites what the last one
// left.
void exerciseOwnFiles(int thread, ThreadTally& tally) {
    TempFile text;
    TempFile binary;
    for (int round = 0; round < kRounds; ++round) {
        // Thread 2 in round 3 gets 2003. With fewer than 1000 rounds no two threads share an image
        // seed.
        const uint32_t seed = uint32_t(thread * 1000 + round);
        // Sizes differ per thread, so a window or geometry seen by the wrong thread shows.
        const TestImage image = patternImage(17 + thread * 3, 9 + round % 5, 8, seed);
        // Even rounds store the top row first, odd rounds the bottom row first. The file must come
        // out the same way up in both cases, which is why the comparison below ignores the row
        // order.
        const SaveOutcome saved = saveImage(text.path(), image, round % 2 == 0 ? 0 : kRowOrderBottomUp);
        check(saved.result == ResultSuccess, tally);

        FltFileInfo info = {};
        check(hostIdentify(text.path(), &info) == ResultSuccess && info.format == FormatEpsRaster &&
                  info.width == image.width && info.height == image.height,
              tally);
        // The read buffer grows from 1 byte in round 0 to 408 in round 11, so its refills fall at
        // different places in the digits.
        const LoadOutcome loaded = hostLoad(text.path(), info, 1 + uint32_t(round * 37));
        // The row count is tested before any row is indexed, and the loop ends at the first row
        // that differs.
        bool rowsRight = loaded.result == ResultSuccess && int32_t(loaded.rows.size()) == image.height;
        for (int32_t r = 0; rowsRight && r < image.height; ++r) rowsRight = loaded.rows[size_t(r)] == image.row(r);
        check(rowsRight, tally);

        const TestImage preview = patternImage(5 + thread, 3 + thread, round % 2 == 0 ? 8 : 24, seed + 7);
        writeFileBytes(binary.path(), binaryHeaderEps(hexEpsFile(image), uncompressedTiff(preview)));
        FltFileInfo previewInfo = {};
        check(hostIdentify(binary.path(), &previewInfo) == ResultSuccess && previewInfo.format == FormatEpsPreview &&
                  previewInfo.width == preview.width && previewInfo.height == preview.height,
              tally);
        const LoadOutcome previewLoaded = hostLoad(binary.path(), previewInfo);
        bool previewRight =
            previewLoaded.result == ResultSuccess && int32_t(previewLoaded.rows.size()) == preview.height;
        for (int32_t r = 0; previewRight && r < preview.height; ++r) {
            previewRight = previewLoaded.rows[size_t(r)] == preview.row(r);
        }
        check(previewRight, tally);
    }
}

}  // namespace

TEST(Stress, ManyThreadsEachOnTheirOwnFiles) {
    KernelSnapshot before;
    ThreadTally tallies[kThreads];
    std::vector<std::thread> threads;
    // std::thread copies its arguments; std::ref makes each thread fill the element of tallies
    // itself.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(exerciseOwnFiles, t, std::ref(tallies[t]));
    for (std::thread& thread : threads) thread.join();
    int operations = 0;
    int wrong = 0;
    for (const ThreadTally& tally : tallies) {
        operations += tally.operations;
        wrong += tally.wrong;
    }
    std::cout << "stress: " << kThreads << " threads, " << operations << " operations, " << wrong << " wrong results\n";
    EXPECT_EQ(wrong, 0);
    // 8 threads x 12 rounds x 5 checks make 480. Adding or removing a check in exerciseOwnFiles
    // means changing the 5.
    EXPECT_EQ(operations, kThreads * kRounds * 5);
    // Each thread's per-thread state went with the thread.
    expectNothingHeld(before);
}
