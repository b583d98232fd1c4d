/*
 * Keeps named byte vectors behind numbered handles and redirects one thread's kernel file calls to
 * them. The hooks get no argument that could carry an object, so they find the store through the
 * thread-local currentFiles, which MemoryFileScope sets and restores along with the hooks. A file
 * entry and the handles opened on it share one vector, so a write shows at once through find and
 * the other handles. Nested scopes must end in reverse order, since each puts back what it found.
 */
#include "toolkit/harness/memory_files.h"

#include <cstring>

#include "kernel/kernel_services.h"

namespace {

// Handles start well above any the kernel gives out, so a memory handle is never taken for a disk one.
constexpr int32_t kFirstHandle = 1 << 20;

// The hooks use this without a test, so it must be set for as long as they are installed.
thread_local MemoryFiles* currentFiles = nullptr;

int32_t FLT_CALL openHook(const char* name, int32_t openFlags, int32_t) { return currentFiles->open(name, openFlags); }
int32_t FLT_CALL readHook(int32_t handle, void* buffer, uint32_t count) {
    return currentFiles->read(handle, buffer, count);
}
int32_t FLT_CALL writeHook(int32_t handle, const void* buffer, uint32_t count) {
    return currentFiles->write(handle, buffer, count);
}
int32_t FLT_CALL seekHook(int32_t handle, int32_t offset, int32_t origin) {
    return currentFiles->seek(handle, offset, origin);
}
int32_t FLT_CALL closeHook(int32_t handle) { return currentFiles->close(handle); }

// The order must match KernelSwapIoHooks: open, read, write, seek, close.
void* const kOurHooks[5] = {reinterpret_cast<void*>(&openHook), reinterpret_cast<void*>(&readHook),
                            reinterpret_cast<void*>(&writeHook), reinterpret_cast<void*>(&seekHook),
                            reinterpret_cast<void*>(&closeHook)};

void swapHooks(void* (&slots)[5]) { KernelSwapIoHooks(&slots[0], &slots[1], &slots[2], &slots[3], &slots[4]); }

}  // namespace

// Replacing a file swaps its vector for a new one, so handles already open go on with the old
// bytes. Opening with kOpenTruncate differs: it empties the shared vector under them.
void MemoryFiles::put(const std::string& name, std::vector<uint8_t> bytes) {
    auto stored = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    if (auto* existing = bytesNamed(name)) {
        *existing = stored;
        return;
    }
    files_.push_back(File{name, stored});
}

// The pointer is borrowed: a later put of the same name can free the vector behind it.
const std::vector<uint8_t>* MemoryFiles::find(const std::string& name) const {
    for (const File& file : files_) {
        if (file.name == name) return file.bytes.get();
    }
    return nullptr;
}

int32_t MemoryFiles::openHandles() const {
    int32_t open = 0;
    for (const Handle& handle : handles_) open += handle.bytes != nullptr ? 1 : 0;
    return open;
}

std::shared_ptr<std::vector<uint8_t>>* MemoryFiles::bytesNamed(const std::string& name) {
    for (File& file : files_) {
        if (file.name == name) return &file.bytes;
    }
    return nullptr;
}

MemoryFiles::Handle* MemoryFiles::handleFor(int32_t handle) {
    // Handle 1048578 is slot 2, while a small kernel handle such as 3 comes out negative and is
    // refused. The 64-bit subtraction cannot overflow.
    const int64_t slot = int64_t(handle) - kFirstHandle;
    if (slot < 0 || slot >= int64_t(handles_.size()) || handles_[size_t(slot)].bytes == nullptr) return nullptr;
    return &handles_[size_t(slot)];
}

int32_t MemoryFiles::open(const char* name, int32_t openFlags) {
    if (name == nullptr) return -1;
    auto* bytes = bytesNamed(name);
    if (bytes == nullptr) {
        if ((openFlags & kOpenCreate) == 0) return -1;
        files_.push_back(File{name, std::make_shared<std::vector<uint8_t>>()});
        bytes = &files_.back().bytes;
    } else if ((openFlags & kOpenTruncate) != 0) {
        (*bytes)->clear();
    }
    // The lowest free slot is reused, so a closed handle's number can return for another file:
    // with slots 0 to 2 taken and 1 closed, the next open gives 1048577.
    size_t slot = 0;
    while (slot < handles_.size() && handles_[slot].bytes != nullptr) ++slot;
    if (slot == handles_.size()) handles_.emplace_back();
    handles_[slot] = Handle{*bytes, 0};
    return kFirstHandle + int32_t(slot);
}

int32_t MemoryFiles::read(int32_t handle, void* buffer, uint32_t count) {
    Handle* file = handleFor(handle);
    if (file == nullptr || (count > 0 && buffer == nullptr)) return -1;
    const int64_t size = int64_t(file->bytes->size());
    // A position past the end leaves nothing to read, and the result is 0, not an error. With 10
    // bytes, position 8 and count 4, 2 bytes are taken.
    const int64_t available = file->position < size ? size - file->position : 0;
    const uint32_t taken = available < int64_t(count) ? uint32_t(available) : count;
    if (taken > 0) std::memcpy(buffer, file->bytes->data() + file->position, taken);
    file->position += taken;
    return int32_t(taken);
}

int32_t MemoryFiles::write(int32_t handle, const void* buffer, uint32_t count) {
    Handle* file = handleFor(handle);
    if (file == nullptr || count == 0 || buffer == nullptr) return 0;
    const int64_t end = file->position + count;
    // Refused whole, with bytes and position unchanged, so that positions still fit the 32-bit
    // seek result.
    if (end > INT32_MAX) return 0;
    // After a seek past the end, the gap is filled with zeros: 4 bytes, position 6 and a write of
    // 2 give 8 bytes, with bytes 4 and 5 zero.
    if (end > int64_t(file->bytes->size())) file->bytes->resize(size_t(end));
    std::memcpy(file->bytes->data() + file->position, buffer, count);
    file->position = end;
    return int32_t(count);
}

int32_t MemoryFiles::seek(int32_t handle, int32_t offset, int32_t origin) {
    Handle* file = handleFor(handle);
    if (file == nullptr) return -1;
    int64_t base = 0;
    switch (origin) {
        case kSeekFromStart: base = 0; break;
        case kSeekFromCurrent: base = file->position; break;
        case kSeekFromEnd: base = int64_t(file->bytes->size()); break;
        default: return -1;
    }
    const int64_t target = base + offset;
    // Like the disk: no position before the start, and none a 32-bit result cannot tell.
    if (target < 0 || target > INT32_MAX) return -1;
    // A target past the end is accepted and does not grow the file; only a write does.
    file->position = target;
    return int32_t(target);
}

// Emptying the slot drops its share of the bytes and marks it free, so closing the same handle
// again gives -1 unless the slot has been reused.
int32_t MemoryFiles::close(int32_t handle) {
    Handle* file = handleFor(handle);
    if (file == nullptr) return -1;
    *file = Handle{};
    return 0;
}

MemoryFileScope::MemoryFileScope(MemoryFiles* files) : previousFiles_(currentFiles) {
    // Set before the hooks go in, and restored only after they come out, so they never run over
    // the wrong files.
    currentFiles = files;
    // The exchange works in place: the array goes in holding our hooks and comes out holding the
    // former ones, ready for the destructor.
    for (int i = 0; i < 5; ++i) formerHooks_[i] = kOurHooks[i];
    swapHooks(formerHooks_);
}

MemoryFileScope::~MemoryFileScope() {
    swapHooks(formerHooks_);
    currentFiles = previousFiles_;
}

bool MemoryFileScope::hooksInPlace() const {
    // The kernel tells its hooks only by exchange: these are swapped in and straight back out.
    void* current[5] = {};
    for (int i = 0; i < 5; ++i) current[i] = kOurHooks[i];
    swapHooks(current);
    void* back[5];
    // The second exchange overwrites its array, so a copy goes in and current stays for the
    // comparison.
    for (int i = 0; i < 5; ++i) back[i] = current[i];
    swapHooks(back);
    for (int i = 0; i < 5; ++i) {
        if (current[i] != kOurHooks[i]) return false;
    }
    return true;
}
