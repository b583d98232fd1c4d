// Plain descriptor calls of the C run-time, the same on both systems: the host's own file handling
// beside the kernel's. Every failure leaves errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

int openForReading(const std::string& path);
// An existing file, device or pipe opened for writing only: never created, never truncated.
int openExistingWriteOnly(const std::string& path);
// An existing file opened for writing only and emptied: its content is to be written anew.
int openForRewriting(const std::string& path);
// A new file, readable and writable by its owner only; fails when the name exists.
int createNewFile(const std::string& path);
// A second descriptor on an open one (standard output, say), in binary mode on Windows.
int duplicateDescriptor(int descriptor);
// Bytes read, 0 at the end, -1 on failure; interrupted calls are retried.
int64_t readSome(int descriptor, void* buffer, size_t count);
// False unless every byte was written.
bool writeAll(int descriptor, const void* bytes, size_t count);
// 0, or -1 when the system reported an error the close found.
int closeDescriptor(int descriptor);
// Bytes pass unchanged through descriptor (Windows would rewrite line ends in text mode).
void useBinaryMode(int descriptor);

// Where a failed copy went wrong: reading (errno of the read), writing, a source longer than the limit,
// or neither.
enum class CopyFailure { None, Reading, Writing, TooLong };
// Copies everything from one descriptor to the other, at most limit bytes; errno tells why when reading
// or writing fails.
CopyFailure copyAll(int from, int to, uint64_t limit = UINT64_MAX);
