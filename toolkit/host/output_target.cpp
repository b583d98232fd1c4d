#include "toolkit/host/output_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/path_length.h"
#include "toolkit/host/system_reason.h"
#include "toolkit/host/write_permission.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool isStandardStream(const std::string& name) { return name == "-"; }

std::string folderOf(const std::string& path) {
#if defined(_WIN32)
    const size_t end = path.find_last_of("/\\:");
#else
    const size_t end = path.find_last_of('/');
#endif
    if (end == std::string::npos) return "";
    return path.substr(0, end + 1);
}

#if defined(_WIN32)

// The file a link ends at, as the system resolves it; the path itself when it names nothing yet.
std::string followLinks(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return path;
    std::vector<char> final(32768);
    const DWORD length = GetFinalPathNameByHandleA(handle, final.data(), DWORD(final.size()), VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= final.size()) return path;
    std::string resolved(final.data(), length);
    // "\\?\C:\..." and "\\?\UNC\server\..." as the other calls of the host spell them.
    if (resolved.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + resolved.substr(8);
    if (resolved.rfind("\\\\?\\", 0) == 0) return resolved.substr(4);
    return resolved;
}

#else

// The descriptor that path names when it is one of this process's own (/dev/fd/1, /proc/self/fd/1,
// /proc/PID/fd/1, or a link to one such as /dev/stdout), else -1. Such a name reaches the very stream
// the descriptor is: reopening or replacing what it points to would write over that stream's file.
int descriptorNamed(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return -1;
    const std::string last = path.substr(slash + 1);
    if (last.empty() || last.size() > 9 || last.find_first_not_of("0123456789") != std::string::npos) return -1;
    char folder[PATH_MAX];
    if (::realpath(path.substr(0, slash + 1).c_str(), folder) == nullptr) return -1;
    const std::string process = "/proc/" + std::to_string(::getpid());
    const std::string real = folder;
    const bool ownFolder = real == process + "/fd" || (real.rfind(process + "/task/", 0) == 0 && real.size() > 3 &&
                                                       real.compare(real.size() - 3, 3, "/fd") == 0);
    return ownFolder ? std::atoi(last.c_str()) : -1;
}

// The file a chain of symbolic links ends at (which may not exist yet): replacing that keeps the links.
// A link to one of the process's descriptors ends the chain at the descriptor's name.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (descriptorNamed(current) >= 0) return current;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return current;
        const std::string link(target.data(), size_t(length));
        current = link[0] == '/' ? link : folderOf(current) + link;
    }
    return current;
}

#endif

// The process's descriptor that the output name reaches ("-" is standard output), or -1.
int outputDescriptor(const std::string& name) {
    if (isStandardStream(name)) return kStandardOutput;
#if defined(_WIN32)
    return -1;
#else
    return descriptorNamed(followLinks(name));
#endif
}

// A new output gets what any program's new file gets: 0666 less the user's umask.
unsigned defaultPermissions() {
#if defined(_WIN32)
    return 0;
#else
    static unsigned permissions = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        permissions = 0666u & ~unsigned(mask);
    });
    return permissions;
#endif
}

std::string reasonNow() { return runtimeErrorText(errno); }

bool fail(const OutputTarget& target, const std::string& what, std::string* error) {
    *error = target.name + ": " + what;
    return false;
}

int openStream(const std::string& name) {
    const int descriptor = outputDescriptor(name);
    // A second descriptor on the process's own keeps its place and its appending.
    if (descriptor >= 0) return duplicateDescriptor(descriptor);
    return openExistingWriteOnly(name);
}

bool closeTaken(int* descriptor) {
    const int open = *descriptor;
    *descriptor = -1;
    return open < 0 || closeDescriptor(open) == 0;
}

// Hands the new temporary file's descriptor to the writer of the result, or keeps it for a writer by name.
void useTemporaryFile(OutputTarget* target, OutputUse use, int descriptor) {
    target->descriptor = descriptor;
    target->writtenName = target->temporary.path;
    if (use != OutputUse::NamedFile) return;
#if defined(_WIN32)
    closeTaken(&target->descriptor);
#else
    static const bool descriptorNames = ::access("/proc/self/fd", X_OK) == 0;
    if (descriptorNames) {
        target->writtenName = "/proc/self/fd/" + std::to_string(descriptor);
    } else {
        closeTaken(&target->descriptor);
    }
#endif
}

bool isPermissionRefusal(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

// The finished temporary file copied over the output's own content, the output emptied first.
bool writeOverInPlace(OutputTarget* target, std::string* error) {
    const int from = openForReading(target->temporary.path);
    if (from < 0) return fail(*target, "cannot read back the temporary file: " + reasonNow(), error);
    const int to = openForRewriting(target->finalPath);
    if (to < 0) {
        const std::string reason = reasonNow();
        closeDescriptor(from);
        return fail(*target, "cannot open for writing: " + reason, error);
    }
    const CopyFailure failure = copyAll(from, to);
    std::string reason = reasonNow();
    closeDescriptor(from);
    const bool closed = closeDescriptor(to) == 0;
    if (failure == CopyFailure::None && closed) {
        removeTemporaryFile(&target->temporary);
        return true;
    }
    if (failure == CopyFailure::None) reason = reasonNow();
    const char* what = failure == CopyFailure::Reading ? "cannot read back the temporary file: " : "cannot write: ";
    return fail(*target, what + reason + "; the output may now be incomplete", error);
}

bool beginReplacement(OutputTarget* target, const PathFacts& facts, OutputUse use, std::string* error) {
    target->replaces = true;
    target->finalPath = followLinks(target->name);
    target->permissions = facts.kind == PathKind::Regular ? facts.permissions : defaultPermissions();
    std::string folder = folderOf(target->finalPath);
    // A writable file in a folder this user may not add names to is written over in place at the end,
    // from a temporary file elsewhere: it can be updated, though not as safely as by a rename.
    target->inPlace = facts.kind == PathKind::Regular && !bitsAllowWritingInFolder(folder);
    int descriptor = createTemporaryFile(target->inPlace ? systemTemporaryFolder() : folder, &target->temporary);
    if (descriptor < 0 && !target->inPlace && facts.kind == PathKind::Regular && isPermissionRefusal(errno)) {
        target->inPlace = true;
        descriptor = createTemporaryFile(systemTemporaryFolder(), &target->temporary);
    }
    if (target->inPlace) folder = systemTemporaryFolder();
    if (descriptor < 0) {
        const std::string where = folder.empty() ? "the current folder" : folder;
        return fail(*target, "cannot create a temporary file in " + where + ": " + reasonNow(), error);
    }
    useTemporaryFile(target, use, descriptor);
    return true;
}

// A stream that gets a file of ours first: the module's save writes by name, and TIFF seeks back to
// its header; the file is copied out in order once complete.
bool beginStreamThroughFile(OutputTarget* target, OutputUse use, std::string* error) {
    target->stream = target->descriptor;
    target->descriptor = -1;
    const int descriptor = createTemporaryFile(systemTemporaryFolder(), &target->temporary);
    if (descriptor < 0) {
        const std::string reason = reasonNow();
        abandonOutput(target);
        return fail(*target, "cannot create a temporary file in " + systemTemporaryFolder() + ": " + reason, error);
    }
    useTemporaryFile(target, use, descriptor);
    return true;
}

bool copyToStream(OutputTarget* target, std::string* error) {
    const int from = openForReading(target->temporary.path);
    if (from < 0) return fail(*target, "cannot read back the temporary file: " + reasonNow(), error);
    const CopyFailure failure = copyAll(from, target->stream);
    const std::string reason = reasonNow();
    closeDescriptor(from);
    if (failure == CopyFailure::Reading) return fail(*target, "cannot read back the temporary file: " + reason, error);
    if (failure == CopyFailure::Writing) return fail(*target, "cannot write: " + reason, error);
    return true;
}

// The rename over the old output; in a batch, never over a file the same run put in place, checked
// and recorded under one lock so that two threads cannot both find the name free.
bool replaceOutput(OutputTarget* target, std::string* error) {
    std::unique_lock<std::mutex> hold;
    if (target->runOutputs != nullptr) {
        hold = std::unique_lock<std::mutex>(target->runOutputs->lock);
        const PathFacts old = examinePath(target->finalPath);
        if (old.identified && target->runOutputs->written.count({old.volume, old.index}) != 0)
            return fail(*target, "another input of this run was already written to this file; it was not replaced",
                        error);
    }
    std::string reason;
    if (!renameTemporaryFile(&target->temporary, target->finalPath, &reason))
        return fail(*target, "cannot replace the file: " + reason, error);
    if (target->runOutputs != nullptr) {
        const PathFacts now = examinePath(target->finalPath);
        if (now.identified) target->runOutputs->written.insert({now.volume, now.index});
    }
    return true;
}

}  // namespace

PathFacts examineOutput(const std::string& name) {
    const int descriptor = outputDescriptor(name);
    if (descriptor >= 0) return examineDescriptor(descriptor);
    return examinePath(name);
}

bool writesToStream(const std::string& name, const PathFacts& output) {
    return outputDescriptor(name) >= 0 || (output.kind != PathKind::Regular && output.kind != PathKind::Missing);
}

std::string outputRefusal(const std::string& name, const PathFacts& output, const PathFacts& input) {
    if (sameFile(output, input)) return name + ": is the input file itself; give another output name";
    if (output.kind == PathKind::Directory) return name + ": is a folder; give a file name";
    const std::string tooLong = pathLengthRefusal(name);
    if (!tooLong.empty()) return tooLong;
    if (output.kind == PathKind::Regular && !bitsAllowWritingFile(name))
        return name + ": is read-only, so it is not replaced; give it write permission first";
    return "";
}

bool beginOutput(const std::string& name, OutputUse use, OutputTarget* target, std::string* error) {
    *target = OutputTarget{};
    target->name = name;
    const PathFacts facts = examineOutput(name);
    *error = outputRefusal(name, facts, PathFacts{});
    if (!error->empty()) return false;
    if (!writesToStream(name, facts)) return beginReplacement(target, facts, use, error);
    // A stream, or something the system would not describe: opened as it is, never replaced.
    target->descriptor = openStream(name);
    if (target->descriptor < 0) return fail(*target, "cannot open for writing: " + reasonNow(), error);
    if (use == OutputUse::Descriptor) return true;
    return beginStreamThroughFile(target, use, error);
}

int takeOutputDescriptor(OutputTarget* target) {
    const int descriptor = target->descriptor;
    target->descriptor = -1;
    return descriptor;
}

const std::string& outputFileName(const OutputTarget& target) { return target.writtenName; }

bool commitOutput(OutputTarget* target, std::string* error) {
    if (!closeTaken(&target->descriptor)) return fail(*target, "cannot write: " + reasonNow(), error);
    if (target->replaces) {
        if (target->inPlace) {
            if (!writeOverInPlace(target, error)) return false;
            target->committed = true;
            return true;
        }
#if !defined(_WIN32)
        if (::chmod(target->temporary.path.c_str(), target->permissions) != 0)
            return fail(*target, "cannot set the permissions of the new file: " + reasonNow(), error);
#endif
        if (!replaceOutput(target, error)) return false;
    } else {
        if (target->temporary.slot >= 0 && !copyToStream(target, error)) return false;
        if (!closeTaken(&target->stream)) return fail(*target, "cannot write: " + reasonNow(), error);
        removeTemporaryFile(&target->temporary);
    }
    target->committed = true;
    return true;
}

void abandonOutput(OutputTarget* target) {
    if (target->committed) return;
    closeTaken(&target->descriptor);
    closeTaken(&target->stream);
    removeTemporaryFile(&target->temporary);
}
