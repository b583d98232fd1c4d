#include "toolkit/host/batch_plan.h"

#include <map>

#include "toolkit/host/temporary_files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

std::string baseName(const std::string& path) {
#if defined(_WIN32)
    // "Z:g.eps" is g.eps in drive Z's current folder.
    const size_t slash = path.find_last_of("/\\:");
#else
    const size_t slash = path.find_last_of("/\\");
#endif
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A name that is all extension (".profile") keeps it.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

#if defined(_WIN32)

// Names one folder cannot hold apart, ordered as the file system compares them: Windows' ordinal
// comparison that ignores letter case, over the names' UTF-16 letters (so Ä and ä are one name).
std::wstring wideName(const std::string& name) {
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), &wide[0], length);
    return wide;
}

struct FolderOrder {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_LESS_THAN;
    }
};

using FolderKey = std::wstring;
FolderKey folderKey(const std::string& name) { return wideName(name); }

#else

struct FolderOrder {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};

using FolderKey = std::string;
FolderKey folderKey(const std::string& name) { return name; }

#endif

}  // namespace

bool planBatch(const std::string& folder, const std::string& extension, const std::vector<std::string>& inputs,
               std::vector<BatchJob>* jobs, std::string* error) {
    std::map<FolderKey, std::string, FolderOrder> firstInputOf;
    jobs->clear();
    for (const std::string& input : inputs) {
        const std::string base = baseName(input);
        if (input == "-" || base.empty()) {
            *error = "'" + input + "' has no file name to name its output after; give files in a batch";
            return false;
        }
        const std::string output = joinPath(folder, base + "." + extension);
        const auto known = firstInputOf.emplace(folderKey(base + "." + extension), input);
        if (!known.second) {
            *error = known.first->second + " and " + input + " would both be written to " + output +
                     "; nothing was converted";
            return false;
        }
        jobs->push_back(BatchJob{input, output});
    }
    return true;
}
