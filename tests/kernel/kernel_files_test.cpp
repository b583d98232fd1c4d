// Kernel files: the Windows open flags, the handle error after a short or failed write, and buffered
// reads and writes that keep exactly the positions and contents of unbuffered ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

// Makes a missing file, empties an existing one, and opens it for both reading and writing.
constexpr int32_t kCreateFlags = kOpenBinary | kOpenTruncate | kOpenCreate | kOpenReadWrite;  // 0x8302

int32_t writeText(int32_t handle, const std::string& text) {
    return KernelWrite(handle, text.data(), uint32_t(text.size()));
}

}  // namespace

TEST(KernelFiles, CreatedFileIsReadableAndWritableByItsOwner) {
    KernelSnapshot before;
    TempFile file;
    // Only write permission is asked for, yet the owner must be able to read the file as well, as
    // the mode check below requires.
    const int32_t handle = KernelOpen(file.c_str(), kCreateFlags, kPermissionWrite);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(writeText(handle, "abc"), 3);
    EXPECT_EQ(KernelClose(handle), 0);
#if !defined(_WIN32)
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_IRUSR | S_IWUSR), unsigned(S_IRUSR | S_IWUSR));
#endif
    // Reopening for writing proves the permission; truncation empties the file.
    const int32_t again = KernelOpen(file.c_str(), kCreateFlags, kPermissionWrite);
    ASSERT_GE(again, 0);
    // The end lies at 0, so the "abc" written earlier is gone.
    EXPECT_EQ(KernelSeek(again, 0, kSeekFromEnd), 0);
    EXPECT_EQ(KernelClose(again), 0);
    expectNothingHeld(before);
}

TEST(KernelFiles, ReadOnlyOpenOfAMissingFileFailsAndReadOnlyRefusesWrites) {
    KernelSnapshot before;
    TempFile missing;
    EXPECT_LT(KernelOpen(missing.c_str(), kOpenBinary, kPermissionRead), 0);
    // A null name must come back as an ordinary failed open.
    EXPECT_LT(KernelOpen(nullptr, kOpenBinary, kPermissionRead), 0);
    TempFile file;
    writeFileBytes(file.path(), "0123456789");
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(handle, 0);
    char bytes[4] = {};
    EXPECT_EQ(KernelRead(handle, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    // The write fails at the close, when the collected bytes reach the system.
    writeText(handle, "x");
    // The close is the last chance to report the refused bytes, so a caller that ignores its
    // result would take the write for done.
    EXPECT_LT(KernelClose(handle), 0);
    EXPECT_EQ(readFileBytes(file.path()), "0123456789");
    expectNothingHeld(before);
}

// A short write reports how many bytes were taken, and from then on the handle accepts nothing
// more, so the file can't end up with a hole in the middle of its text.
TEST(KernelFiles, ShortWriteLeavesTheHandleInError) {
    FailureControlsOff off;
    KernelSnapshot before;
    TempFile file;
    const int32_t handle = KernelOpen(file.c_str(), kCreateFlags, kPermissionWrite);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(writeText(handle, "first|"), 6);
    // Makes the next write fall one byte short: "second|" has 7 bytes and 6 are taken. "third"
    // then gets 0, and the file ends at "first|second".
    KernelTestShortWrite(1);
    EXPECT_EQ(writeText(handle, "second|"), 6);
    EXPECT_EQ(writeText(handle, "third"), 0);
    EXPECT_LT(KernelClose(handle), 0);
    EXPECT_EQ(readFileBytes(file.path()), "first|second");
    expectNothingHeld(before);
}

TEST(KernelFiles, AFailedFlushIsReportedByTheNextWriteAndTheClose) {
    FailureControlsOff off;
    KernelSnapshot before;
    TempFile file;
    int32_t handle = KernelOpen(file.c_str(), kCreateFlags, kPermissionWrite);
    ASSERT_GE(handle, 0);
    KernelTestFailSystemWrites(1);
    // Eight bytes are only collected, so the write reports full success although the system would
    // refuse them; the failure comes out at the close.
    EXPECT_EQ(writeText(handle, "buffered"), 8);
    EXPECT_LT(KernelClose(handle), 0) << "the last flush failed";

    // A write large enough to flush on its own reports its own failure, and the error sticks.
    handle = KernelOpen(file.c_str(), kCreateFlags, kPermissionWrite);
    ASSERT_GE(handle, 0);
    const std::string large(1024 * 1024, 'x');
    EXPECT_LT(writeText(handle, large), int32_t(large.size()));
    // The system takes writes again from here, yet "later" still gets 0 and the close still fails.
    // The error belongs to the handle and does not clear when its cause goes away.
    KernelTestFailSystemWrites(0);
    EXPECT_EQ(writeText(handle, "later"), 0);
    EXPECT_LT(KernelClose(handle), 0);
    expectNothingHeld(before);
}

#if defined(_WIN32)
constexpr int32_t kFileNotFound = ERROR_FILE_NOT_FOUND;
constexpr int32_t kPathNotFound = ERROR_PATH_NOT_FOUND;
#else
constexpr int32_t kFileNotFound = ENOENT;
// POSIX has one code for a missing file and for a missing folder on the way to it, while Windows
// tells them apart.
constexpr int32_t kPathNotFound = ENOENT;
#endif

// The reason behind a failed open is kept for the thread that saw it, until it is cleared; another
// thread's failure does not touch it.
TEST(KernelFiles, EachThreadKeepsItsLastSystemError) {
    TempFile missing;
    KernelClearLastSystemError();
    EXPECT_EQ(KernelLastSystemError(), 0);
    EXPECT_LT(KernelOpen(missing.c_str(), kOpenBinary, kPermissionRead), 0);
    EXPECT_EQ(KernelLastSystemError(), kFileNotFound);
    // Starting at -1 shows that the 0 expected from the other thread was really returned there and
    // is not just the initial value.
    int32_t otherThreadBefore = -1, otherThreadAfter = -1;
    std::thread other([&] {
        otherThreadBefore = KernelLastSystemError();
        // Fails in the second thread on purpose, so that the main thread's value can be checked
        // for interference afterwards.
        KernelOpen((missing.path() + "/none/deeper").c_str(), kOpenBinary, kPermissionRead);
        otherThreadAfter = KernelLastSystemError();
    });
    // The thread writes both variables through references, so they may be read only after the
    // join.
    other.join();
    EXPECT_EQ(otherThreadBefore, 0);
    EXPECT_TRUE(otherThreadAfter == kPathNotFound || otherThreadAfter == kFileNotFound) << otherThreadAfter;
    EXPECT_EQ(KernelLastSystemError(), kFileNotFound);
    KernelClearLastSystemError();
    EXPECT_EQ(KernelLastSystemError(), 0);
}

#if !defined(_WIN32)
TEST(KernelFiles, AFullDiskIsSeenAtTheClose) {
    KernelSnapshot before;
    // Linux's /dev/full opens normally and refuses every write with ENOSPC, which gives a full
    // disk without filling one.
    const int32_t handle = KernelOpen("/dev/full", kCreateFlags, kPermissionWrite);
    ASSERT_GE(handle, 0);
    // All six bytes are reported as written because they have only been collected; the system
    // first sees them at the close, and the reason for that failure is kept as the last system
    // error.
    EXPECT_EQ(writeText(handle, "line\r\n"), 6);
    EXPECT_LT(KernelClose(handle), 0);
    EXPECT_EQ(KernelLastSystemError(), ENOSPC);
    expectNothingHeld(before);
}
#endif

// Random reads, writes and seeks in all three origins on one handle, against a plain string.
TEST(KernelFiles, BufferedHandleMatchesAnUnbufferedModel) {
    KernelSnapshot before;
    // The fixed seed makes each run repeat the same steps, so the round and step in a failure
    // message can be reached again.
    std::mt19937 random(20261222);
    for (int round = 0; round < 20; ++round) {
        TempFile file;
        // Sizes run from 0 to 299,999 bytes, so an empty file is possible too.
        std::string model(size_t(random() % 300000), '\0');
        for (char& c : model) c = char(random());
        writeFileBytes(file.path(), model);
        const int32_t handle = KernelOpen(file.c_str(), kOpenBinary | kOpenReadWrite, kPermissionWrite);
        ASSERT_GE(handle, 0);
        int64_t position = 0;
        for (int step = 0; step < 400; ++step) {
            // Mostly small pieces, as a statement reader or a TIFF reader asks, sometimes large ones.
            const uint32_t count = random() % 8 == 0 ? random() % 150000 : random() % 40;
            switch (random() % 4) {
                case 0:
                case 1: {
                    std::string bytes(count, '\0');
                    const int32_t got = KernelRead(handle, bytes.data(), count);
                    // What is left, but never below zero: with 100 bytes and position 90, a read
                    // of 30 gives 10; from position 120 it gives 0.
                    const int64_t expected =
                        std::min<int64_t>(count, std::max<int64_t>(0, int64_t(model.size()) - position));
                    ASSERT_EQ(got, expected) << "round " << round << " step " << step;
                    // The guard is needed because a seek may have left the position past the end,
                    // where substr would throw.
                    if (got > 0) {
                        ASSERT_EQ(bytes.substr(0, size_t(got)), model.substr(size_t(position), size_t(got)));
                    }
                    position += got;
                    break;
                }
                case 2: {
                    std::string bytes(count, '\0');
                    for (char& c : bytes) c = char(random());
                    ASSERT_EQ(writeText(handle, bytes), int32_t(count));
                    // A write past the end fills the gap with zeros; an empty one changes nothing.
                    if (count > 0) {
                        // With 100 bytes and position 120, the model first grows to 120 with
                        // zeros, and the replace below then appends.
                        if (position > int64_t(model.size())) model.resize(size_t(position), '\0');
                        // Overwrites what exists and extends the rest: at position 90 of 100, a
                        // write of 30 replaces 10 bytes with 30 and leaves 120.
                        model.replace(size_t(position), std::min<size_t>(count, model.size() - size_t(position)),
                                      bytes);
                    }
                    position += count;
                    break;
                }
                default: {
                    const int32_t origin = int32_t(random() % 3);
                    // Origins 0, 1 and 2 count from the start, the current position and the end.
                    const int64_t base = origin == 0 ? 0 : origin == 1 ? position : int64_t(model.size());
                    // Offsets run from -2000 to 1999. The generator's values are unsigned, so the
                    // cast must come before the subtraction.
                    const int32_t offset = int32_t(int64_t(random() % 4000) - 2000);
                    const int64_t target = base + offset;
                    const int32_t got = KernelSeek(handle, offset, origin);
                    // A target before the start must be refused, and the model's position stays
                    // put; the check after the switch proves that the handle's did too.
                    if (target < 0) {
                        ASSERT_LT(got, 0);
                    } else {
                        ASSERT_EQ(got, target) << "round " << round << " step " << step << " origin " << origin;
                        position = target;
                    }
                }
            }
            // Asked after every step, so a position that drifts is caught at the step that caused
            // it and not at some later read.
            ASSERT_EQ(KernelSeek(handle, 0, kSeekFromCurrent), position);
        }
        // Closing first pushes the collected writes out to the file, which is then compared whole
        // with the model.
        ASSERT_EQ(KernelClose(handle), 0);
        ASSERT_EQ(readFileBytes(file.path()), model) << "round " << round;
    }
    expectNothingHeld(before);
}
