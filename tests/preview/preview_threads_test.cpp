// Delegations on several threads at once, each on its own file: every thread has its own block and
// window, and a thread's block goes when the thread ends.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/eps_files.h"
#include "tests/support/preview_module_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

struct ThreadFile {
    int32_t width, height;
    std::string pixels;
    TempFile file;
};

// Each thread's file differs in size, pixels and window offset.
void makeThreadFile(ThreadFile& f, int32_t index) {
    f.width = 3 + index;
    f.height = 9 - index;
    f.pixels = testPixels(f.width, f.height, index);
    writeFileBytes(f.file.path(),
                   shortPreviewEps(fakeTiff(1, 1, f.width, f.height, f.pixels), true, uint32_t(17 * index)));
}

// Identifies and loads its file; an empty text when all was right.
std::string delegateRepeatedly(const ModuleLibrary& library, const ThreadFile& f, int rounds) {
    std::ostringstream faults;
    for (int round = 0; round < rounds; ++round) {
        const InfoOutcome info = hostIdentify(library, f.file.path());
        if (info.result != 1 || info.info.format != 63 || info.info.width != f.width || info.info.height != f.height) {
            faults << "round " << round << ": fltInfo " << info.result << " " << info.info.width << "x"
                   << info.info.height << "; ";
        }
        const LoadOutcome load = hostLoad(library, f.file.path(), f.width);
        if (load.result != 1 || load.rows != f.pixels)
            faults << "round " << round << ": fltLoad " << load.result << "; ";
        if (KernelTestHooksAreDefault() != 1) faults << "round " << round << ": hooks left exchanged; ";
    }
    return faults.str();
}

TEST_F(PreviewModule, ConcurrentDelegationsKeepTheirOwnWindows) {
    constexpr int kThreads = 8;
    std::vector<ThreadFile> files(kThreads);
    for (int i = 0; i < kThreads; ++i) makeThreadFile(files[size_t(i)], i);
    std::vector<std::string> faults(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // All start together, so that the delegations overlap.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            faults[size_t(i)] = delegateRepeatedly(library_, files[size_t(i)], 25);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(faults[size_t(i)], "") << "thread " << i;
    EXPECT_EQ(KernelTestLiveBlocks(), afterLoad_.blocks) << "each thread's block goes when the thread ends";
    expectNothingHeld(afterLoad_);
}

// A thread that was running before the load is never announced to the module.
class ModuleLoadedLater : public PreviewModule {
protected:
    void SetUp() override {}
};

TEST_F(ModuleLoadedLater, ThreadStartedBeforeTheLoadGetsABlockOnFirstUse) {
    ThreadFile f;
    makeThreadFile(f, 3);
    std::mutex mutex;
    std::condition_variable signal;
    bool started = false;
    bool loaded = false;
    std::string faults;
    std::thread early([&] {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        signal.notify_all();
        signal.wait(lock, [&] { return loaded; });
        faults = delegateRepeatedly(library_, f, 2);
    });
    {
        // A new thread's own start-up attaches it to every module loaded by then: the load waits until
        // the thread really runs, or on a busy machine it would be attached like any later thread.
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait(lock, [&] { return started; });
        loadFrom(fakeCompanionFolder());
        loaded = true;
    }
    signal.notify_all();
    early.join();
    EXPECT_EQ(faults, "");
    EXPECT_EQ(KernelTestLiveBlocks(), afterLoad_.blocks) << "its block goes when it ends";
}

}  // namespace
