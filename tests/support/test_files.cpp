/*
 * Makes temporary paths, whole-file binary reads and writes, and CR LF text for the tests. The
 * process id keeps the paths of parallel test programs apart, and an atomic counter those of one
 * program. A TempFile creates nothing: it reserves a name and deletes whatever stands there at the
 * end, while a TempFolder creates its directory at once and removes the whole tree.
 */
#include "tests/support/test_files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/harness/filter_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

long processId() {
#if defined(_WIN32)
    return long(GetCurrentProcessId());
#else
    return long(getpid());
#endif
}

}  // namespace

TempFile::TempFile(const std::string& suffix) {
    static std::atomic<int> counter{0};
    const auto folder = std::filesystem::temp_directory_path();
    path_ = (folder / ("zpeps-" + std::to_string(processId()) + "-" + std::to_string(counter++) + suffix)).string();
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

// The temporary TempFile lends only its name: it is destroyed once path_ is copied, before the
// folder exists, so its removal does not touch the folder.
TempFolder::TempFolder() : path_(TempFile("-folder").path()) { std::filesystem::create_directories(path_); }

TempFolder::~TempFolder() {
    // With an error_code a failed removal does not throw, which inside a destructor would end the
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(const std::string& name) const {
    return (std::filesystem::path(path_) / name).string();
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string programFolder() { return hostProgramFolder(); }

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
