// Files held in memory and reached through the kernel's file services: while a MemoryFileScope stands,
// the calling thread's open, read, write, seek and close go to these files instead of the disk. Tests
// and fuzzers run the module over bytes this way on every target, without a folder of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MemoryFiles {
public:
    // Puts a file of this name with these bytes in place of any file of the name.
    void put(const std::string& name, std::vector<uint8_t> bytes);
    // The bytes of the named file; null when there is none.
    const std::vector<uint8_t>* find(const std::string& name) const;
    // Handles opened and not yet closed.
    int32_t openHandles() const;

    // The file services over these files, with the kernel's forms and results.
    int32_t open(const char* name, int32_t openFlags);
    int32_t read(int32_t handle, void* buffer, uint32_t count);
    int32_t write(int32_t handle, const void* buffer, uint32_t count);
    int32_t seek(int32_t handle, int32_t offset, int32_t origin);
    int32_t close(int32_t handle);

private:
    struct File {
        std::string name;
        std::shared_ptr<std::vector<uint8_t>> bytes;
    };
    struct Handle {
        std::shared_ptr<std::vector<uint8_t>> bytes;  // null: the slot is free
        int64_t position = 0;
    };
    Handle* handleFor(int32_t handle);
    std::shared_ptr<std::vector<uint8_t>>* bytesNamed(const std::string& name);

    std::vector<File> files_;
    std::vector<Handle> handles_;
};

// Puts the five file hooks of the calling thread over files while it stands; the hooks it found are
// put back when it goes. Scopes may nest on one thread.
class MemoryFileScope {
public:
    explicit MemoryFileScope(MemoryFiles* files);
    ~MemoryFileScope();
    MemoryFileScope(const MemoryFileScope&) = delete;
    MemoryFileScope& operator=(const MemoryFileScope&) = delete;
    // True when the calling thread's hooks are this scope's, as they must be again after every call.
    bool hooksInPlace() const;

private:
    MemoryFiles* previousFiles_;
    void* formerHooks_[5];
};
