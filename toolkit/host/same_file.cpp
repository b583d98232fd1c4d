/*
 * Asks the system what a path or an open descriptor refers to, and reduces the answer to a kind
 * and, where there is one, an identity of volume and index. Windows works on a file handle, other
 * systems on a stat record, and on each a single helper serves both examine functions. A failed
 * query leaves the kind Unknown and the facts unidentified, except that a path that does not exist
 * is Missing.
 */
#include "toolkit/host/same_file.h"

#include <sys/stat.h>

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)

PathFacts factsOfHandle(HANDLE handle) {
    PathFacts facts;
    const DWORD type = GetFileType(handle);
    // Returns before identified is set, so sameFile never matches two pipes or consoles.
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        facts.kind = PathKind::Special;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) return facts;
    facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::Regular;
    facts.identified = true;
    facts.volume = information.dwVolumeSerialNumber;
    // Widened before the shift, which 32 bits could not hold: high 1 and low 2 give 0x100000002.
    facts.index = uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return facts;
}

#else

PathFacts factsOfStat(const struct stat& status) {
    PathFacts facts;
    if (S_ISREG(status.st_mode)) {
        facts.kind = PathKind::Regular;
    } else if (S_ISDIR(status.st_mode)) {
        facts.kind = PathKind::Directory;
    } else {
        facts.kind = PathKind::Special;
    }
    facts.identified = true;
    facts.volume = uint64_t(status.st_dev);
    facts.index = uint64_t(status.st_ino);
    // Drops the file type and keeps the permission bits: mode 0100644 gives 0644.
    facts.permissions = uint32_t(status.st_mode & 07777);
    return facts;
}

#endif

}  // namespace

#if defined(_WIN32)

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a directory; without it a directory
// would come out as Unknown.
PathFacts examinePath(const std::string& path) {
    // No access asked for: this only looks, and so works on files others hold open.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        PathFacts facts;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) facts.kind = PathKind::Missing;
        return facts;
    }
    const PathFacts facts = factsOfHandle(handle);
    CloseHandle(handle);
    return facts;
}

PathFacts examineDescriptor(int descriptor) {
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1) return PathFacts{};
    // The handle still belongs to the descriptor, so unlike in examinePath it is not closed.
    return factsOfHandle(reinterpret_cast<HANDLE>(handle));
}

#else

PathFacts examinePath(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) return factsOfStat(status);
    PathFacts facts;
    // A dangling symbolic link is missing too: writing to it creates its target.
    if (errno == ENOENT) facts.kind = PathKind::Missing;
    return facts;
}

PathFacts examineDescriptor(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) == 0) return factsOfStat(status);
    return PathFacts{};
}

#endif

bool sameFile(const PathFacts& a, const PathFacts& b) {
    // An index is unique only within its volume, so both must agree. Unidentified facts hold zeros
    // in both and would otherwise match each other.
    return a.identified && b.identified && a.volume == b.volume && a.index == b.index;
}
