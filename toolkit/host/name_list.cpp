/*
 * Loads the whole list into memory before splitting it at line feeds, so a failed read adds no
 * names. Names already in the vector stay.
 */
#include "toolkit/host/name_list.h"

#include <cerrno>

#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/system_reason.h"

namespace {

void takeLine(std::string line, std::vector<std::string>* names) {
    // Drops one carriage return at most; spaces stay part of the name. A line of "\r" alone
    // becomes empty and is skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names->push_back(line);
}

}  // namespace

bool readNameList(const std::string& source, std::vector<std::string>* names, std::string* error) {
    const bool standardInput = source == "-";
    const int descriptor = standardInput ? kStandardInput : openForReading(source);
    const std::string shownName = standardInput ? "standard input" : source;
    if (descriptor < 0) {
        *error = shownName + ": cannot open the list of files: " + runtimeErrorText(errno);
        return false;
    }
    std::string text, block(kIoBlockSize, '\0');
    int64_t got;
    while ((got = readSome(descriptor, &block[0], block.size())) > 0) text.append(block, 0, size_t(got));
    // Kept for the message, since closing may change errno.
    const int reason = errno;
    if (!standardInput) closeDescriptor(descriptor);
    if (got < 0) {
        *error = shownName + ": cannot read the list of files: " + runtimeErrorText(reason);
        return false;
    }
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        takeLine(text.substr(start, end - start), names);
    // The rest after the last line feed: "a\nb" yields "b" here, while "a\n" leaves an empty
    // string, which takeLine ignores.
    takeLine(text.substr(start), names);
    return true;
}
