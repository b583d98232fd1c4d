// Small files made in a test: unique temporary names, whole-file writes and reads.
#pragma once

#include <string>
#include <vector>

// A new path in the temporary folder; the file is removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& suffix = ".eps");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

private:
    std::string path_;
};

// A new folder in the temporary folder, removed with everything in it (links, not their targets)
// when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

void writeFileBytes(const std::string& path, const std::string& bytes);
std::string readFileBytes(const std::string& path);
bool fileExists(const std::string& path);
// The folder that holds the running program, and so the built libraries.
std::string programFolder();
// Lines joined with CR LF, each line followed by one.
std::string crlfLines(const std::vector<std::string>& lines);
