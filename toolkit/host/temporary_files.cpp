#include "toolkit/host/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/system_reason.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// The files that exist now under the names they have. One lock covers a file's creation and its entry,
// a rename or removal and the entry's end, and the clean-up: so the clean-up, which keeps the lock until
// the process is gone, never comes between a file and its entry, on whatever thread it runs. It runs on
// an ordinary thread (natively the one that waits for the signals, on Windows the console handler's), so
// it may lock; no signal handler touches the list.
struct LiveFiles {
    std::mutex lock;
    std::map<int, std::string> paths;
    int nextSlot = 0;
};

// Never destroyed: the clean-up may run while the program ends.
LiveFiles& liveFiles() {
    static LiveFiles* files = new LiveFiles;
    return *files;
}

// Removes every listed file and keeps the lock, so that no thread makes, renames or removes one after.
void removeLiveFilesForGood() {
    LiveFiles& files = liveFiles();
    files.lock.lock();
    for (const auto& entry : files.paths) {
#if defined(_WIN32)
        DeleteFileA(entry.second.c_str());
#else
        ::unlink(entry.second.c_str());
#endif
    }
}

#if defined(_WIN32)

// The status a shell gives a command ended by Ctrl-C (128 + SIGINT).
constexpr UINT kInterruptedStatus = 130;

BOOL WINAPI onConsoleEvent(DWORD) {
    // The host's own temporary files are opened with delete sharing, so they go even while a thread
    // still writes them; one the module holds open goes as far as Windows lets it.
    removeLiveFilesForGood();
    // At once, with no exit handlers: other threads may hold the run-time's locks where they stopped.
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

long processId() { return long(_getpid()); }

#else

// The signals that end the program after the clean-up; each one that the caller did not ignore is held
// back on every thread and taken by one thread of its own with sigwait.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
sigset_t waitedSignals;
pthread_t signalThread;
// Set on a thread while it holds the list's lock.
thread_local bool holdsList = false;

[[noreturn]] void* waitForEndingSignal(void*) {
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&waitedSignals, &signalNumber) != 0) continue;
        removeLiveFilesForGood();
        // End as the signal would have ended the program, so that callers see the same status.
        std::signal(signalNumber, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signalNumber);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signalNumber);
        _exit(128 + signalNumber);
    }
}

// SIGPIPE comes to the thread whose write found no reader, so it cannot be held back there (the write
// would fail on its own path instead of ending the program as it ends any other); this handler hands
// it to the signal thread and waits there for the end, unless the thread is within the list's lock,
// which the clean-up needs.
void onBrokenPipe(int) {
    pthread_kill(signalThread, SIGPIPE);
    if (holdsList) return;
    for (;;) pause();
}

bool ignoredByCaller(int signalNumber) {
    struct sigaction previous = {};
    sigaction(signalNumber, nullptr, &previous);
    return previous.sa_handler == SIG_IGN;
}

long processId() { return long(::getpid()); }

#endif

// The list's lock, held for one step on a file and its entry.
struct ListHeld {
    std::lock_guard<std::mutex> hold{liveFiles().lock};
#if !defined(_WIN32)
    ListHeld() { holdsList = true; }
    ~ListHeld() { holdsList = false; }
#endif
};

std::string temporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".epsfilter-" + std::to_string(processId()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

void forget(TemporaryFile* file) {
    liveFiles().paths.erase(file->slot);
    file->slot = -1;
    file->path.clear();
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
        ListHeld held;
        const int descriptor = createNewFile(path);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;  // someone else's file: never touched, another name tried
            return -1;
        }
        LiveFiles& files = liveFiles();
        file->slot = files.nextSlot++;
        file->path = path;
        files.paths.emplace(file->slot, path);
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

void removeTemporaryFile(TemporaryFile* file) {
    if (file->slot < 0) return;
    ListHeld held;
    std::remove(file->path.c_str());
    forget(file);
}

bool renameTemporaryFile(TemporaryFile* file, const std::string& target, std::string* reason) {
    ListHeld held;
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
    forget(file);
    return true;
}

void removeTemporaryFilesOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        liveFiles();
#if defined(_WIN32)
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
        // A write past the file-size limit fails with "File too large" on the ordinary path, which
        // removes its file, instead of ending the program with a partial file behind.
        std::signal(SIGXFSZ, SIG_IGN);
        sigemptyset(&waitedSignals);
        // A signal the caller chose to ignore (nohup) stays ignored.
        for (int signalNumber : kEndingSignals)
            if (!ignoredByCaller(signalNumber)) sigaddset(&waitedSignals, signalNumber);
        // Held back here before any other thread of the host exists, so that every thread made later
        // holds them back too and only the signal thread takes them.
        pthread_sigmask(SIG_BLOCK, &waitedSignals, nullptr);
        if (pthread_create(&signalThread, nullptr, waitForEndingSignal, nullptr) != 0) {
            // Without the thread the signals end the program at once, as they would any other.
            pthread_sigmask(SIG_UNBLOCK, &waitedSignals, nullptr);
            return;
        }
        pthread_detach(signalThread);
        if (sigismember(&waitedSignals, SIGPIPE) == 1) {
            struct sigaction action = {};
            action.sa_handler = onBrokenPipe;
            sigemptyset(&action.sa_mask);
            sigaction(SIGPIPE, &action, nullptr);
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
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
