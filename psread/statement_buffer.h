// The statement buffer identification reads into: kernel memory with one owner at a time, handed on by
// moving, released once by whoever holds it last.
#pragma once

#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"

class StatementBuffer {
public:
    StatementBuffer() = default;
    StatementBuffer(StatementBuffer&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    StatementBuffer(const StatementBuffer&) = delete;
    StatementBuffer& operator=(const StatementBuffer&) = delete;
    StatementBuffer& operator=(StatementBuffer&&) = delete;
    ~StatementBuffer() { release(); }

    // kStatementBufferSize bytes from the kernel; false when it had none.
    bool allocate() {
        text_ = static_cast<char*>(KernelAlloc(kStatementBufferSize));
        return text_ != nullptr;
    }
    // For an owner whose release order puts the buffer between other blocks.
    void release() {
        if (text_ != nullptr) KernelFree(text_);
        text_ = nullptr;
    }
    char* text() const { return text_; }

private:
    char* text_ = nullptr;
};
