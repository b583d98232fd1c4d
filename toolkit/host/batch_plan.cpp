#include "toolkit/host/batch_plan.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "toolkit/host/temporary_files.h"

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A name that is all extension (".profile") keeps it.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Names that one folder cannot hold apart: on Windows its file names ignore letter case.
std::string folderKey(const std::string& name) {
#if defined(_WIN32)
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return key;
#else
    return name;
#endif
}

}  // namespace

bool planBatch(const std::string& folder, const std::string& extension, const std::vector<std::string>& inputs,
               std::vector<BatchJob>* jobs, std::string* error) {
    std::map<std::string, std::string> firstInputOf;
    jobs->clear();
    for (const std::string& input : inputs) {
        const std::string base = baseName(input);
        if (input == "-" || base.empty()) {
            *error = "'" + input + "' has no file name to name its output after; give files in a batch";
            return false;
        }
        const std::string output = joinPath(folder, base + "." + extension);
        const auto known = firstInputOf.emplace(folderKey(base), input);
        if (!known.second) {
            *error = known.first->second + " and " + input + " would both be written to " + output +
                     "; nothing was converted";
            return false;
        }
        jobs->push_back(BatchJob{input, output});
    }
    return true;
}
