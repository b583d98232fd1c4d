#include "toolkit/host/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/system_reason.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// The clean-up reads this list from a signal handler, so it is a fixed table of fixed buffers, claimed
// and released with atomic states only: a handler may neither lock nor allocate.
constexpr int kSlots = kTemporaryFileSlots;
constexpr size_t kMaxPathBytes = kMaxTemporaryPathBytes;
enum SlotState : int { kFree = 0, kClaimed = 1, kLive = 2 };

// States and names in two tables: a scan of the states touches one page, and a name's page is touched only
// when a slot is claimed, so the four megabytes of names cost nothing resident until used. Both are zero
// (kFree) by static initialisation, with no constructor run at start-up.
std::atomic<int> slotStates[kSlots];
char slotPaths[kSlots][kMaxPathBytes];

int claimSlot(const std::string& path) {
    if (path.size() >= kMaxPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slotStates[i].compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
        return i;
    }
    return -1;
}

void removeLiveFiles() {
    for (int i = 0; i < kSlots; ++i) {
        if (slotStates[i].load() != kLive) continue;
#if defined(_WIN32)
        DeleteFileA(slotPaths[i]);
#else
        ::unlink(slotPaths[i]);
#endif
    }
}

// Natively, signals are held back while a file and its place in the list change together, so that the
// clean-up never sees a file that is not yet listed or a listed name that is no longer ours.
struct SignalsHeld {
#if defined(_WIN32)
    SignalsHeld() {}
#else
    sigset_t previous;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigaddset(&held, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
#endif
};

#if defined(_WIN32)

BOOL WINAPI onConsoleEvent(DWORD) {
    // Best effort: a file some thread still holds open cannot be removed on Windows.
    removeLiveFiles();
    return FALSE;  // the default handler ends the process
}

long processId() { return long(_getpid()); }

#else

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    removeLiveFiles();
    // End as the signal would have ended the program, so that callers see the same status.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    errno = savedErrno;
}

long processId() { return long(::getpid()); }

#endif

std::string temporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".epsfilter-" + std::to_string(processId()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
#if defined(_WIN32)
    if (last == '/' || last == '\\' || last == ':') return folder + name;
    return folder + "\\" + name;
#else
    return last == '/' ? folder + name : folder + "/" + name;
#endif
}

int createTemporaryFile(const std::string& folder, TemporaryFile* file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = joinPath(folder, temporaryName());
        SignalsHeld held;
        const int slot = claimSlot(path);
        if (slot < 0) {
            errno = path.size() >= kMaxPathBytes ? ENAMETOOLONG : EMFILE;
            return -1;
        }
        const int descriptor = createNewFile(path);
        if (descriptor < 0) {
            const int reason = errno;
            slotStates[slot].store(kFree);
            errno = reason;
            if (reason == EEXIST) continue;  // someone else's file: never touched, another name tried
            return -1;
        }
        slotStates[slot].store(kLive);
        file->path = path;
        file->slot = slot;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

void removeTemporaryFile(TemporaryFile* file) {
    if (file->slot < 0) return;
    {
        SignalsHeld held;
        std::remove(file->path.c_str());
        slotStates[file->slot].store(kFree);
    }
    file->slot = -1;
    file->path.clear();
}

bool renameTemporaryFile(TemporaryFile* file, const std::string& target, std::string* reason) {
    SignalsHeld held;
#if defined(_WIN32)
    if (!MoveFileExA(file->path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *reason = lastWindowsErrorText();
        return false;
    }
#else
    if (std::rename(file->path.c_str(), target.c_str()) != 0) {
        *reason = runtimeErrorText(errno);
        return false;
    }
#endif
    slotStates[file->slot].store(kFree);
    file->slot = -1;
    file->path.clear();
    return true;
}

void removeTemporaryFilesOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(_WIN32)
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
        // SIGPIPE too: a reader of standard output that goes away (head) ends the program as it ends
        // any other, and the copy of standard input must not stay behind.
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction action = {};
            struct sigaction previous = {};
            sigaction(signalNumber, nullptr, &previous);
            // A signal the caller chose to ignore (nohup) stays ignored.
            if (previous.sa_handler == SIG_IGN) continue;
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            sigaction(signalNumber, &action, nullptr);
        }
#endif
    });
}

std::string systemTemporaryFolder() {
#if defined(_WIN32)
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return ".";
    return std::string(folder, length);
#else
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
#endif
}
