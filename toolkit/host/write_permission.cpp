/*
 * Predicts from the mode bits, or on Windows from the read-only attribute, whether a write would
 * be allowed, without opening or changing anything.
 */
#include "toolkit/host/write_permission.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <vector>
#endif

namespace {

#if !defined(_WIN32)

bool inGroup(gid_t group) {
    // The effective group is tested by itself because getgroups need not list it.
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // A failure gives -1, so the loop does not run and the user counts as outside the group.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == group) return true;
    return false;
}

bool classMayWrite(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return true;
    // The first class that matches decides alone: with mode 0464 the owner is refused, although
    // the group may write.
    if (status.st_uid == ::geteuid()) return (status.st_mode & S_IWUSR) != 0;
    if (inGroup(status.st_gid)) return (status.st_mode & S_IWGRP) != 0;
    return (status.st_mode & S_IWOTH) != 0;
}

#endif

}  // namespace

bool bitsAllowWritingFile(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
    return classMayWrite(path);
#endif
}

bool bitsAllowWritingInFolder(const std::string& folder) {
#if defined(_WIN32)
    (void)folder;
    return true;
#else
    return classMayWrite(folder.empty() ? "." : folder);
#endif
}
