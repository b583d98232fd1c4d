/*
 * Sorts a name into three outcomes: read in place, refused with a message, or drained into a
 * temporary copy whose path then replaces the given one. Standard input and special files share
 * one copying helper, which records the copy in the caller's InputSource. That record has to be
 * released once reading is over.
 */
#include "toolkit/host/input_source.h"

#include <cerrno>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/path_length.h"
#include "toolkit/host/system_reason.h"

namespace {

// Leaves from open on every path, since standard input is not this code's to close.
bool copyToTemporaryFile(InputSource* source, int from, std::string* error) {
    const std::string folder = systemTemporaryFolder();
    const int to = createTemporaryFile(folder, &source->copy);
    if (to < 0) {
        *error = source->name + ": cannot make a temporary copy in " + folder + ": " + runtimeErrorText(errno);
        return false;
    }
    const CopyFailure failure = copyAll(from, to, kMaxStreamInputBytes);
    // Saved at once, because the close below may overwrite errno.
    const int reason = errno;
    // A failed close counts as a failed write: the system may report a lost write only here.
    const bool closed = closeDescriptor(to) == 0;
    if (failure == CopyFailure::TooLong) {
        *error = source->name + ": the stream holds more than " + std::to_string(kMaxStreamInputBytes) +
                 " bytes (2 GiB), more than the filter can address; not read further";
    } else if (failure == CopyFailure::Reading) {
        *error = source->name + ": cannot read: " + runtimeErrorText(reason);
    } else if (failure == CopyFailure::Writing || !closed) {
        *error = source->name + ": cannot make a temporary copy in " + folder + ": " +
                 runtimeErrorText(failure == CopyFailure::Writing ? reason : errno);
    } else {
        // Readers switch to the copy only once it is complete; until then path holds the name as
        // given.
        source->path = source->copy.path;
        return true;
    }
    removeTemporaryFile(&source->copy);
    return false;
}

}  // namespace

bool openInputSource(const std::string& name, InputSource* source, std::string* error) {
    *source = InputSource{};
    source->name = name;
    source->path = name;
    if (name == "-") {
        // Taken from the stream itself, so that a later comparison of output with input concerns
        // the original and not the copy.
        source->facts = examineDescriptor(kStandardInput);
        useBinaryMode(kStandardInput);
        return copyToTemporaryFile(source, kStandardInput, error);
    }
    source->facts = examinePath(name);
    // A path the system could not find may only be one it cannot take.
    const bool found = source->facts.kind != PathKind::Missing && source->facts.kind != PathKind::Unknown;
    *error = found ? "" : pathLengthRefusal(name);
    if (!error->empty()) return false;
    if (source->facts.kind == PathKind::Directory) {
        *error = name + ": is a folder; give a file name";
        return false;
    }
    // Missing and unexaminable names also leave here with true, path still being the name itself.
    if (source->facts.kind != PathKind::Special) return true;
    const int from = openForReading(name);
    if (from < 0) {
        *error = name + ": cannot open the file: " + runtimeErrorText(errno);
        return false;
    }
    const bool copied = copyToTemporaryFile(source, from, error);
    // The message, if any, is already composed, so this close cannot spoil its errno.
    closeDescriptor(from);
    return copied;
}

// InputSourceGuard also calls this after a failed open or when nothing was copied, so it relies on
// removeTemporaryFile accepting a record without a file.
void releaseInputSource(InputSource* source) { removeTemporaryFile(&source->copy); }
