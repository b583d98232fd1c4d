#include "toolkit/host/output_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/path_length.h"
#include "toolkit/host/system_reason.h"
#include "toolkit/host/write_permission.h"

#if !defined(_WIN32)
#include <climits>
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

// The file a chain of symbolic links ends at (which may not exist yet): replacing that keeps the links.
std::string followLinks(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return current;
        const std::string link(target.data(), size_t(length));
        current = link[0] == '/' ? link : folderOf(current) + link;
    }
    return current;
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

bool openStream(OutputTarget* target, std::string* error) {
    target->descriptor = isStandardStream(target->name) ? duplicateDescriptor(kStandardOutput)
                                                        : openExistingWriteOnly(target->name);
    if (target->descriptor < 0) return fail(*target, "cannot open for writing: " + reasonNow(), error);
    return true;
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
    if (use == OutputUse::Descriptor) {
        target->descriptor = descriptor;
    } else {
        closeDescriptor(descriptor);
    }
    return true;
}

bool copyToStream(OutputTarget* target, std::string* error) {
    const int from = openForReading(target->temporary.path);
    if (from < 0) return fail(*target, "cannot read back the temporary file: " + reasonNow(), error);
    const CopyFailure failure = copyAll(from, target->descriptor);
    const std::string reason = reasonNow();
    closeDescriptor(from);
    if (failure == CopyFailure::Reading) return fail(*target, "cannot read back the temporary file: " + reason, error);
    if (failure == CopyFailure::Writing) return fail(*target, "cannot write: " + reason, error);
    return true;
}

}  // namespace

PathFacts examineOutput(const std::string& name) {
    if (isStandardStream(name)) return examineDescriptor(kStandardOutput);
    return examinePath(name);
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
    if (!isStandardStream(name) && (facts.kind == PathKind::Regular || facts.kind == PathKind::Missing))
        return beginReplacement(target, facts, use, error);
    // A stream, or something the system would not describe: opened as it is, never replaced.
    if (!openStream(target, error)) return false;
    if (use == OutputUse::NamedFile) {
        const int descriptor = createTemporaryFile(systemTemporaryFolder(), &target->temporary);
        if (descriptor < 0) {
            const std::string reason = reasonNow();
            abandonOutput(target);
            return fail(*target, "cannot create a temporary file in " + systemTemporaryFolder() + ": " + reason, error);
        }
        closeDescriptor(descriptor);
    }
    return true;
}

int takeOutputDescriptor(OutputTarget* target) {
    const int descriptor = target->descriptor;
    target->descriptor = -1;
    return descriptor;
}

const std::string& outputFileName(const OutputTarget& target) { return target.temporary.path; }

bool commitOutput(OutputTarget* target, std::string* error) {
    if (target->replaces) {
        if (target->descriptor >= 0) {
            const int descriptor = takeOutputDescriptor(target);
            if (closeDescriptor(descriptor) != 0) return fail(*target, "cannot write: " + reasonNow(), error);
        }
        if (target->inPlace) {
            if (!writeOverInPlace(target, error)) return false;
            target->committed = true;
            return true;
        }
#if !defined(_WIN32)
        if (::chmod(target->temporary.path.c_str(), target->permissions) != 0)
            return fail(*target, "cannot set the permissions of the new file: " + reasonNow(), error);
#endif
        std::string reason;
        if (!renameTemporaryFile(&target->temporary, target->finalPath, &reason))
            return fail(*target, "cannot replace the file: " + reason, error);
    } else {
        if (target->temporary.slot >= 0 && !copyToStream(target, error)) return false;
        if (target->descriptor >= 0 && closeDescriptor(takeOutputDescriptor(target)) != 0)
            return fail(*target, "cannot write: " + reasonNow(), error);
        removeTemporaryFile(&target->temporary);
    }
    target->committed = true;
    return true;
}

void abandonOutput(OutputTarget* target) {
    if (target->committed) return;
    if (target->descriptor >= 0) closeDescriptor(takeOutputDescriptor(target));
    removeTemporaryFile(&target->temporary);
}
