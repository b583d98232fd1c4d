// Kernel file handles behind exchangeable per-thread hooks.
//
// Each handle keeps one buffer that serves either reads or writes. Small reads are served from
// read-ahead and small writes collect until the buffer is full; the position every caller sees is
// exactly the one unbuffered calls would give. A failed system write puts the handle in error: the
// write that saw it and every later one report a short count, and the close reports a negative result.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/kernel_last_error.h"
#include "toolkit/kernel/kernel_toolkit.h"
#include "toolkit/kernel/system_file.h"

namespace {

// Speed: large enough that a long file goes through in few system calls, which cost most where each
// one passes through a compatibility layer.
constexpr uint32_t kBufferSize = 256 * 1024;
constexpr int32_t kMaxHandles = 4096;

struct KernelFile {
    std::atomic<bool> inUse{false};
    int descriptor = -1;
    bool inError = false;
    int64_t systemPosition = 0;  // where the system's own file pointer stands
    uint8_t* buffer = nullptr;
    uint32_t readNext = 0;  // read-ahead holds the file bytes [systemPosition - readEnd, systemPosition)
    uint32_t readEnd = 0;
    uint32_t pendingWrite = 0;  // bytes collected for the position systemPosition onwards
};

std::array<KernelFile, kMaxHandles>& fileTable() {
    static std::array<KernelFile, kMaxHandles> table;
    return table;
}

std::mutex& fileTableMutex() {
    static std::mutex mutex;
    return mutex;
}

KernelFile* fileFor(int32_t handle) {
    if (handle < 0 || handle >= kMaxHandles) return nullptr;
    KernelFile& file = fileTable()[size_t(handle)];
    return file.inUse.load(std::memory_order_acquire) ? &file : nullptr;
}

int64_t logicalPosition(const KernelFile& file) {
    return file.systemPosition - (file.readEnd - file.readNext) + file.pendingWrite;
}

int64_t writeToSystem(KernelFile& file, const uint8_t* bytes, uint32_t count) {
    KernelCounters& counters = kernelCounters();
    const int32_t n = counters.systemWrites.fetch_add(1) + 1;
    const int32_t from = counters.failSystemWritesFrom.load();
    if (from != 0 && n >= from) return -1;
    uint32_t done = 0;
    while (done < count) {
        const int64_t written = systemWrite(file.descriptor, bytes + done, count - done);
        if (written <= 0) break;
        done += uint32_t(written);
    }
    file.systemPosition += done;
    return done;
}

bool flushWrites(KernelFile& file) {
    if (file.pendingWrite == 0) return !file.inError;
    const uint32_t count = file.pendingWrite;
    file.pendingWrite = 0;
    if (writeToSystem(file, file.buffer, count) != int64_t(count)) file.inError = true;
    return !file.inError;
}

// Gives the system file pointer back the position the caller sees, so that a write may follow reads.
void dropReadAhead(KernelFile& file) {
    if (file.readEnd == file.readNext) {
        file.readNext = file.readEnd = 0;
        return;
    }
    const int64_t position = logicalPosition(file);
    file.readNext = file.readEnd = 0;
    file.systemPosition = systemSeek(file.descriptor, position, kSeekFromStart);
}

bool ensureBuffer(KernelFile& file) {
    if (file.buffer == nullptr) file.buffer = static_cast<uint8_t*>(std::malloc(kBufferSize));
    return file.buffer != nullptr;
}

int64_t readFromSystem(KernelFile& file, uint8_t* into, uint32_t count) {
    const int64_t n = systemRead(file.descriptor, into, count);
    if (n > 0) file.systemPosition += n;
    return n;
}

int32_t FLT_CALL openFile(const char* name, int32_t openFlags, int32_t permission) {
    const int descriptor = systemOpen(name, openFlags, permission);
    if (descriptor < 0) return -1;
    std::lock_guard<std::mutex> lock(fileTableMutex());
    for (int32_t handle = 0; handle < kMaxHandles; ++handle) {
        KernelFile& file = fileTable()[size_t(handle)];
        if (file.inUse.load(std::memory_order_relaxed)) continue;
        file.descriptor = descriptor;
        file.inError = false;
        file.systemPosition = 0;
        file.buffer = nullptr;
        file.readNext = file.readEnd = file.pendingWrite = 0;
        file.inUse.store(true, std::memory_order_release);
        kernelCounters().openHandles.fetch_add(1);
        return handle;
    }
    systemClose(descriptor);
    rememberTooManyOpenFiles();
    return -1;
}

// Reads that the read-ahead does not hold whole: the buffer refilled, or large reads passed straight
// through. Kept out of line so that the common small read stays a short call.
__attribute__((noinline)) int32_t readThroughBuffer(KernelFile* file, uint8_t* into, uint32_t count) {
    if (file->pendingWrite > 0 && !flushWrites(*file)) return -1;
    uint32_t done = 0;
    while (done < count) {
        const uint32_t buffered = file->readEnd - file->readNext;
        if (buffered > 0) {
            const uint32_t take = buffered < count - done ? buffered : count - done;
            std::memcpy(into + done, file->buffer + file->readNext, take);
            file->readNext += take;
            done += take;
            continue;
        }
        // The read-ahead is used up; it must not describe bytes before a read that bypasses it.
        file->readNext = file->readEnd = 0;
        const uint32_t wanted = count - done;
        if (wanted >= kBufferSize / 2 || !ensureBuffer(*file)) {
            // Large reads go straight to the caller's buffer.
            const int64_t n = readFromSystem(*file, into + done, wanted);
            if (n <= 0) break;
            done += uint32_t(n);
            continue;
        }
        const int64_t n = readFromSystem(*file, file->buffer, kBufferSize);
        if (n <= 0) break;
        file->readNext = 0;
        file->readEnd = uint32_t(n);
    }
    return int32_t(done);
}

int32_t FLT_CALL readFile(int32_t handle, void* buffer, uint32_t count) {
    KernelFile* file = fileFor(handle);
    if (file == nullptr || (count > 0 && buffer == nullptr)) return -1;
    uint8_t* into = static_cast<uint8_t*>(buffer);
    // The common small read that the read-ahead holds whole.
    if (file->pendingWrite == 0 && count <= file->readEnd - file->readNext) {
        std::memcpy(into, file->buffer + file->readNext, count);
        file->readNext += count;
        return int32_t(count);
    }
    return readThroughBuffer(file, into, count);
}

int32_t FLT_CALL writeFile(int32_t handle, const void* buffer, uint32_t count) {
    KernelFile* file = fileFor(handle);
    if (file == nullptr || file->inError) return 0;
    if (count == 0) return 0;
    if (buffer == nullptr) return 0;
    dropReadAhead(*file);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (count >= kBufferSize || !ensureBuffer(*file)) {
        if (!flushWrites(*file)) return 0;
        const int64_t written = writeToSystem(*file, bytes, count);
        if (written != int64_t(count)) {
            file->inError = true;
            return written < 0 ? 0 : int32_t(written);
        }
        return int32_t(count);
    }
    if (file->pendingWrite + count > kBufferSize && !flushWrites(*file)) return 0;
    std::memcpy(file->buffer + file->pendingWrite, bytes, count);
    file->pendingWrite += count;
    return int32_t(count);
}

// Seeks that leave the read-ahead or come after writes. Kept out of line so that the common step back
// stays a short call.
__attribute__((noinline)) int32_t seekOutsideReadAhead(KernelFile* file, int32_t offset, int32_t origin) {
    if (file->pendingWrite > 0 && !flushWrites(*file)) return -1;
    if (origin == kSeekFromEnd) {
        const int64_t position = systemSeek(file->descriptor, offset, kSeekFromEnd);
        if (position < 0) return -1;  // the system did not move: the read-ahead still describes the position
        file->readNext = file->readEnd = 0;
        file->systemPosition = position;
        return int32_t(position);
    }
    const int64_t target = origin == kSeekFromStart ? int64_t(offset) : logicalPosition(*file) + offset;
    if (target < 0) return -1;
    const int64_t bufferStart = file->systemPosition - file->readEnd;
    if (file->readEnd > 0 && target >= bufferStart && target <= file->systemPosition) {
        file->readNext = uint32_t(target - bufferStart);
        return int32_t(target);
    }
    file->readNext = file->readEnd = 0;
    const int64_t position = systemSeek(file->descriptor, target, kSeekFromStart);
    if (position < 0) return -1;
    file->systemPosition = position;
    return int32_t(position);
}

int32_t FLT_CALL seekFile(int32_t handle, int32_t offset, int32_t origin) {
    KernelFile* file = fileFor(handle);
    if (file == nullptr || origin < kSeekFromStart || origin > kSeekFromEnd) return -1;
    // The common step back over bytes read ahead and not used, inside the read-ahead.
    if (file->pendingWrite == 0 && origin == kSeekFromCurrent && offset <= 0 &&
        uint32_t(-int64_t(offset)) <= file->readNext) {
        file->readNext -= uint32_t(-int64_t(offset));
        return int32_t(logicalPosition(*file));
    }
    return seekOutsideReadAhead(file, offset, origin);
}

int32_t FLT_CALL closeFile(int32_t handle) {
    std::lock_guard<std::mutex> lock(fileTableMutex());
    KernelFile* file = fileFor(handle);
    if (file == nullptr) return -1;
    const bool flushed = flushWrites(*file);
    const bool closed = systemClose(file->descriptor) == 0;
    std::free(file->buffer);
    file->buffer = nullptr;
    file->descriptor = -1;
    file->inUse.store(false, std::memory_order_release);
    kernelCounters().openHandles.fetch_sub(1);
    return flushed && closed ? 0 : -1;
}

int32_t FLT_CALL markInError(int32_t handle) {
    KernelFile* file = fileFor(handle);
    if (file != nullptr) file->inError = true;
    return 0;
}

struct IoHooks {
    KernelOpenHook open;
    KernelReadHook read;
    KernelWriteHook write;
    KernelSeekHook seek;
    KernelCloseHook close;
};

constexpr IoHooks kDefaultHooks = {&openFile, &readFile, &writeFile, &seekFile, &closeFile};

// Hooks act on the calling thread's file calls alone, so delegations on several threads stay apart.
thread_local IoHooks currentHooks = kDefaultHooks;

// Speed: how many threads have hooks other than the defaults. While none has, a call takes the defaults
// without looking up the calling thread's own, a lookup that is a library call on some targets and would
// come once for every line written. Only the thread itself changes its hooks, so it always sees its own
// count; a thread that ends with hooks exchanged leaves the count raised, which costs speed only.
std::atomic<int32_t> threadsWithOwnHooks{0};

bool areDefault(const IoHooks& hooks) {
    return hooks.open == kDefaultHooks.open && hooks.read == kDefaultHooks.read && hooks.write == kDefaultHooks.write &&
           hooks.seek == kDefaultHooks.seek && hooks.close == kDefaultHooks.close;
}

const IoHooks& callingThreadHooks() {
    if (threadsWithOwnHooks.load(std::memory_order_relaxed) == 0) return kDefaultHooks;
    return currentHooks;
}

template <typename Hook>
void swapSlot(void** slot, Hook& hook) {
    if (slot == nullptr) return;
    void* former = reinterpret_cast<void*>(hook);
    hook = reinterpret_cast<Hook>(*slot);
    *slot = former;
}

}  // namespace

extern "C" int32_t FLT_CALL KernelOpen(const char* name, int32_t openFlags, int32_t permission) {
    return callingThreadHooks().open(name, openFlags, permission);
}

extern "C" int32_t FLT_CALL KernelRead(int32_t handle, void* buffer, uint32_t count) {
    return callingThreadHooks().read(handle, buffer, count);
}

namespace {

// Writes that are not a plain copy into the handle's buffer: exchanged hooks, an armed short write, a
// write that flushes, bypasses or starts the buffer. Kept out of line so that the write of a line stays
// a short call.
__attribute__((noinline)) int32_t writeThroughHooks(int32_t handle, const void* buffer, uint32_t count) {
    KernelCounters& counters = kernelCounters();
    const KernelWriteHook write = callingThreadHooks().write;
    if (!countFrequentAndCheck(counters.writes, counters.shortWriteAt) || count == 0)
        return write(handle, buffer, count);
    // The armed short write stores one byte fewer and, unless a test turned that off, leaves the handle
    // in error, as a full disk does.
    const int32_t stored = write(handle, buffer, count - 1);
    if (counters.stickyWriteErrors.load()) markInError(handle);
    return stored < int32_t(count - 1) ? stored : int32_t(count - 1);
}

// Whether a write is a copy into the buffer that writeFile would make as well: the handle is writing,
// not in error, and the bytes fit in what the buffer has left.
bool isPlainBufferedWrite(const KernelFile& file, const void* buffer, uint32_t count) {
    return !file.inError && buffer != nullptr && count > 0 && file.buffer != nullptr && file.readEnd == 0 &&
           count < kBufferSize - file.pendingWrite;
}

}  // namespace

// Speed: a save writes one line per call, hundreds of thousands of times. On a thread with the default
// hooks and no armed short write, the write is counted as the full path counts it and, when it fits in
// the buffer, copied there at once; everything else takes the full path.
extern "C" int32_t FLT_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count) {
    KernelCounters& counters = kernelCounters();
    if (threadsWithOwnHooks.load(std::memory_order_relaxed) != 0 ||
        counters.shortWriteAt.load(std::memory_order_relaxed) != 0)
        return writeThroughHooks(handle, buffer, count);
    countFrequentAndCheck(counters.writes, counters.shortWriteAt);
    KernelFile* file = fileFor(handle);
    if (file == nullptr || !isPlainBufferedWrite(*file, buffer, count)) return writeFile(handle, buffer, count);
    std::memcpy(file->buffer + file->pendingWrite, buffer, count);
    file->pendingWrite += count;
    return int32_t(count);
}

extern "C" int32_t FLT_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin) {
    return callingThreadHooks().seek(handle, offset, origin);
}

extern "C" int32_t FLT_CALL KernelClose(int32_t handle) { return callingThreadHooks().close(handle); }

extern "C" int32_t FLT_CALL KernelSwapIoHooks(void** open, void** read, void** write, void** seek, void** close) {
    const bool wereDefault = areDefault(currentHooks);
    swapSlot(open, currentHooks.open);
    swapSlot(read, currentHooks.read);
    swapSlot(write, currentHooks.write);
    swapSlot(seek, currentHooks.seek);
    swapSlot(close, currentHooks.close);
    const bool areNowDefault = areDefault(currentHooks);
    if (wereDefault && !areNowDefault) threadsWithOwnHooks.fetch_add(1);
    if (!wereDefault && areNowDefault) threadsWithOwnHooks.fetch_sub(1);
    return 1;
}

extern "C" int32_t FLT_CALL KernelTestHooksAreDefault(void) { return areDefault(currentHooks) ? 1 : 0; }
