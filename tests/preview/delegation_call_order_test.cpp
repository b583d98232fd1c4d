// The kernel calls of both binary-header branches, in order, against a companion that reads the way a
// TIFF reader does: what is opened with which flags, the 30-byte header read, which seeks the window
// makes, what the companion's own close does, and the module's close after the hooks are back.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "preview/module_state.h"
#include "preview/thread_blocks.h"
#include "preview/window_hooks.h"
#include "tests/preview/kernel_call_journal.h"
#include "tests/preview/lifecycle_in_process.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

// Padding that puts the TIFF section at offset 100 of the file.
constexpr uint32_t kPaddingToOffset100 = 11;
constexpr uint32_t kTiffOffset = 100;
// The text is 40 characters long, and its size is what the block's windowLength is compared with.
const std::string kTiff = "TIFF section of forty bytes, any content";

thread_local int32_t companionAnswer = 1;

// Seeks to 0 as if the TIFF data were the whole file. The journal shows that seek as 100, because
// the window hook adds the section's offset before the kernel is reached.
int32_t FLT_CALL companionInfoThatReads(FltInfoRequest* request) {
    noteInJournal("companion info");
    char bytes[4];
    KernelSeek(request->fileHandle, 0, kSeekFromStart);
    KernelRead(request->fileHandle, bytes, sizeof bytes);
    // 999 and 7 are marks: they show afterwards whether the module replaced the companion's format
    // and left its width alone.
    request->fileInfo->format = 999;
    request->fileInfo->width = 7;
    return companionAnswer;
}

int32_t FLT_CALL companionLoadThatReads(FltLoadRequest*) {
    noteInJournal("companion load");
    char bytes[4];
    // The name matches no file on purpose. With the window hooks in place the open gives back the
    // module's own handle, moved to the start of the section, so the journal has a seek to 100
    // here and no second open.
    const int32_t handle = KernelOpen("any name at all", 0, 0);
    KernelRead(handle, bytes, sizeof bytes);
    // The close runs before its result is noted, so a close that reached the kernel would stand in
    // the journal ahead of this entry.
    noteInJournal("companion close gives " + std::to_string(KernelClose(handle)));
    return companionAnswer;
}

// Answers the load's question about the file with the preview format, which sends fltLoad down the
// companion branch.
int32_t FLT_CALL describesAPreview(const char*, FltFileInfo* info) {
    info->format = FormatEpsPreview;
    return ResultSuccess;
}

class DelegationCallOrder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.attached);
        companionInfo = &companionInfoThatReads;
        companionLoad = &companionLoadThatReads;
    }
    void TearDown() override {
        companionInfo = nullptr;
        companionLoad = nullptr;
    }
    AttachedModule module_;
};

// The number after "a" goes from 0 to 1 between the two calls, which fixes the statement buffer's
// allocation after the seek and before the read.
const Journal kProbe = {"a0 seek H 0 0", "a1 read H 30 at 0"};
const Journal kProbeAndCompanion = {"a0 seek H 0 0", "a1 read H 30 at 0", "a1 companion info", "a1 seek H 100 0",
                                    "a1 read H 4 at 100"};

enum class BlockAfter { Untouched, HoldsTheWindow };

struct InfoCase {
    const char* name;
    std::string bytes;
    bool withCompanionInfo;
    // Of the answers tried, 1 is taken as success, while 0 and -7 both become ResultNotRecognized.
    int32_t companionAnswer;
    // 1 refuses the first allocation after arming, 0 refuses none.
    int32_t failAllocation;
    int32_t result;
    Journal journal;
    int32_t format;  // -1: left as the host set it
    // The case without companionInfo also expects a filled block: the block is prepared before the
    // missing pointer ends the identification.
    BlockAfter block;
};

TEST_F(DelegationCallOrder, IdentificationSeeksFirstThenAllocatesThenReadsThirtyBytes) {
    const std::string preview = shortPreviewEps(kTiff, true, kPaddingToOffset100);
    const InfoCase cases[] = {
        {"statement buffer refused", preview, true, 1, 1, ResultNoMemory, {"a0 seek H 0 0"}, -1, BlockAfter::Untouched},
        {"file of another kind", std::string(64, 'x'), true, 1, 0, ResultNotRecognized, kProbe, -1,
         BlockAfter::Untouched},
        {"no TIFF preview", shortPreviewEps(kTiff, false, kPaddingToOffset100), true, 1, 0, ResultNotRecognized, kProbe,
         -1, BlockAfter::Untouched},
        {"no companionInfo", preview, false, 1, 0, ResultNotRecognized, kProbe, -1, BlockAfter::HoldsTheWindow},
        {"companion declines", preview, true, 0, 0, ResultNotRecognized, kProbeAndCompanion, 999,
         BlockAfter::HoldsTheWindow},
        {"companion fails", preview, true, -7, 0, ResultNotRecognized, kProbeAndCompanion, 999,
         BlockAfter::HoldsTheWindow},
        {"companion accepts", preview, true, 1, 0, ResultSuccess, kProbeAndCompanion, FormatEpsPreview,
         BlockAfter::HoldsTheWindow},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FailureControlsOff controlsOff;
        TempFile file;
        writeFileBytes(file.path(), c.bytes);
        const int32_t handle = KernelOpen(file.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
        ASSERT_GE(handle, 0);
        // With the position at 10, a read without the seek to the start would show up as "at 10"
        // in the journal.
        ASSERT_EQ(KernelSeek(handle, 10, kSeekFromStart), 10) << "the host's handle is anywhere";
        RedirectBlock* const block = heldThreadBlock();
        ASSERT_NE(block, nullptr);
        *block = RedirectBlock{-5, 5, 5, nullptr, nullptr, nullptr};
        companionInfo = c.withCompanionInfo ? &companionInfoThatReads : nullptr;
        companionAnswer = c.companionAnswer;
        FltFileInfo info = {};
        // No case expects this value from the module or the companion, so finding -1 afterwards
        // means the format was not written.
        info.format = -1;
        FltInfoRequest request = {};
        request.fileHandle = handle;
        request.fileInfo = &info;
        // Taken after the test's handle is opened and compared before it is closed, so that handle
        // is the same on both sides.
        const KernelSnapshot before;
        int32_t result;
        Journal journal;
        {
            const KernelCallJournal calls(handle);
            KernelTestFailAllocation(c.failAllocation);
            result = fltInfo(&request);
            KernelTestFailAllocation(0);
            // The entries are copied while the journal object still exists; it ends with this
            // scope, before the checks and the final KernelClose.
            journal = calls.entries();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(info.format, c.format);
        if (c.format == 999) {
            EXPECT_EQ(info.width, 7) << "what the companion wrote stays";
        }
        if (c.block == BlockAfter::Untouched) {
            EXPECT_EQ(block->fileHandle, -5) << "no exchange prepared";
        } else {
            // Filled for the exchange, and the slots hold the window hooks again once it is undone.
            EXPECT_EQ(block->fileHandle, handle);
            EXPECT_EQ(block->windowOffset, kTiffOffset);
            EXPECT_EQ(block->windowLength, kTiff.size());
            EXPECT_EQ(block->openHook, reinterpret_cast<void*>(&windowOpenHook));
            EXPECT_EQ(block->seekHook, reinterpret_cast<void*>(&windowSeekHook));
            EXPECT_EQ(block->closeHook, reinterpret_cast<void*>(&windowCloseHook));
        }
        expectNothingHeld(before);
        KernelClose(handle);
    }
}

enum class FileKind { Preview, HeaderOf29Bytes, Missing };

struct LoadCase {
    const char* name;
    FileKind kind;
    bool withCompanionLoad;
    int32_t companionAnswer;
    int32_t result;
    Journal journal;
};

// Between "companion load" and the seek there is no open, and the companion's close answers 0
// without a close of H. The single close comes last and is the module's own.
const Journal kWholeLoad = {
    "a0 open 0x8000 0x100", "a0 read H 30 at 0",          "a0 companion load", "a0 seek H 100 0",
    "a0 read H 4 at 100",   "a0 companion close gives 0", "a0 close H"};

// Unlike identification, loading hands the companion's answer on unchanged, even INT32_MIN. The
// short header still closes the handle, the failed open has nothing to close, and without
// companionLoad the file is not opened at all.
const LoadCase kLoadCases[] = {
    {"companion loads", FileKind::Preview, true, 1, ResultSuccess, kWholeLoad},
    {"companion's failure passed on", FileKind::Preview, true, -3, -3, kWholeLoad},
    {"companion's odd answer passed on", FileKind::Preview, true, INT32_MIN, INT32_MIN, kWholeLoad},
    {"header of 29 bytes",
     FileKind::HeaderOf29Bytes,
     true,
     1,
     ResultReadError,
     {"a0 open 0x8000 0x100", "a0 read H 30 at 0", "a0 close H"}},
    {"missing file", FileKind::Missing, true, 1, ResultOpenError, {"a0 open 0x8000 0x100 failed"}},
    {"no companionLoad", FileKind::Preview, false, 1, ResultBadFormat, {}},
};

TEST_F(DelegationCallOrder, LoadOpensReadsTheHeaderDelegatesAndClosesItsOwnHandle) {
    const std::string preview = shortPreviewEps(kTiff, true, kPaddingToOffset100);
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        if (c.kind == FileKind::Preview) writeFileBytes(file.path(), preview);
        // One byte short of the 30-byte header, with otherwise valid content, so the length alone
        // causes the read error.
        if (c.kind == FileKind::HeaderOf29Bytes) writeFileBytes(file.path(), preview.substr(0, 29));
        companionLoad = c.withCompanionLoad ? &companionLoadThatReads : nullptr;
        companionAnswer = c.companionAnswer;
        FltLoadRequest request = {};
        request.fileName = file.c_str();
        request.infoCallback = &describesAPreview;
        const KernelSnapshot before;
        int32_t result;
        Journal journal;
        {
            // No handle is given here, since fltLoad opens the file itself.
            const KernelCallJournal calls;
            result = fltLoad(&request);
            journal = calls.entries();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(journal, c.journal);
        expectNothingHeld(before);
    }
}

}  // namespace
