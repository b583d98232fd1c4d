// What a path names, found by the system rather than by its spelling: whether it exists, its kind, and
// an identity that two names of one file share (other spellings, hard links, symbolic links).
#pragma once

#include <cstdint>
#include <string>

enum class PathKind {
    Missing,  // nothing by that name (yet)
    Regular,  // a plain file on a disk
    Directory,
    Special,  // a character or block device, a FIFO, a socket, the terminal, the null device
    Unknown,  // the system would not say (no permission to look, say)
};

struct PathFacts {
    PathKind kind = PathKind::Unknown;
    // Device and inode natively; volume serial number and file index on Windows. Valid only where
    // identified: Windows gives pipes and character devices none.
    bool identified = false;
    uint64_t volume = 0;
    uint64_t index = 0;
    uint32_t permissions = 0;  // natively, the permission bits of a regular file
};

// What path names, after following symbolic links.
PathFacts examinePath(const std::string& path);
// What an open descriptor names (standard input, say).
PathFacts examineDescriptor(int descriptor);
// True when both name one existing file; two streams without an identity are never one file.
bool sameFile(const PathFacts& a, const PathFacts& b);
