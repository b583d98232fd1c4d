// Replays one fuzz target over files, as a program of its own on every target: each file's bytes go
// to the target's entry, and what the entry did is compared with the committed table of outcomes
// (--expect TABLE) or printed as the table's common lines (--write). Paths are taken relative to the working
// folder and name the rows of the table; a folder stands for the files in it, in name order.
//   replay_TARGET (--expect TABLE | --write) PATH...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The files a path stands for, each named by the path as given plus, in a folder, "/" and its name,
// so that the names are the same on every target.
std::vector<std::string> inputsOf(const std::string& path) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(path)) return {path};
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> inputs;
    for (const std::string& name : names) inputs.push_back(path + "/" + name);
    return inputs;
}

bool readBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The build this program is, for the table's rows that hold on one build only.
#if defined(_WIN64)
constexpr const char* kBuildName = "win64";
#elif defined(_WIN32)
constexpr const char* kBuildName = "win32";
#else
constexpr const char* kBuildName = "native";
#endif

// The table's rows of this target: file name -> outcome. A row of "TARGET@BUILD" holds on that build
// in place of the target's common row: a known difference between builds, written down where it shows.
std::map<std::string, std::string> expectedOutcomes(const std::string& table) {
    std::map<std::string, std::string> common;
    std::map<std::string, std::string> ofThisBuild;
    std::ifstream in(table, std::ios::binary);
    std::string line;
    const std::string commonPrefix = std::string(ZP_REPLAY_TARGET) + " ";
    const std::string buildPrefix = std::string(ZP_REPLAY_TARGET) + "@" + kBuildName + " ";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool isCommon = line.compare(0, commonPrefix.size(), commonPrefix) == 0;
        const bool isThisBuild = line.compare(0, buildPrefix.size(), buildPrefix) == 0;
        if (!isCommon && !isThisBuild) continue;
        const size_t nameStart = isCommon ? commonPrefix.size() : buildPrefix.size();
        const size_t nameEnd = line.find(' ', nameStart);
        if (nameEnd == std::string::npos) continue;
        (isCommon ? common : ofThisBuild)[line.substr(nameStart, nameEnd - nameStart)] = line.substr(nameEnd + 1);
    }
    for (const auto& row : ofThisBuild) common[row.first] = row.second;
    return common;
}

int usage() {
    std::fprintf(stderr, "usage: replay_%s (--expect TABLE | --write) PATH...\n", ZP_REPLAY_TARGET);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    const bool write = mode == "--write";
    int first = 2;
    std::map<std::string, std::string> expected;
    if (!write) {
        if (mode != "--expect" || argc < 4) return usage();
        expected = expectedOutcomes(argv[2]);
        if (expected.empty()) {
            std::fprintf(stderr, "replay: no rows for %s in %s\n", ZP_REPLAY_TARGET, argv[2]);
            return 1;
        }
        first = 3;
    }
    int failures = 0;
    size_t replayed = 0;
    for (int i = first; i < argc; ++i) {
        for (const std::string& input : inputsOf(argv[i])) {
            std::vector<uint8_t> bytes;
            if (!readBytes(input, &bytes)) {
                std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
                ++failures;
                continue;
            }
            std::string outcome;
            collectOutcomesInto(&outcome);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            collectOutcomesInto(nullptr);
            ++replayed;
            if (write) {
                std::printf("%s %s %s\n", ZP_REPLAY_TARGET, input.c_str(), outcome.c_str());
                continue;
            }
            const auto row = expected.find(input);
            if (row == expected.end()) {
                std::fprintf(stderr, "replay: %s is not in the table: %s\n", input.c_str(), outcome.c_str());
                ++failures;
            } else if (row->second != outcome) {
                std::fprintf(stderr, "replay: %s\n  expected %s\n  got      %s\n", input.c_str(), row->second.c_str(),
                             outcome.c_str());
                ++failures;
            }
            if (row != expected.end()) expected.erase(row);
        }
    }
    for (const auto& row : expected) {
        std::fprintf(stderr, "replay: %s is in the table but was not replayed\n", row.first.c_str());
        ++failures;
    }
    if (!write) {
        std::printf("replay %s: %llu inputs, %d disagreements\n", ZP_REPLAY_TARGET,
                    static_cast<unsigned long long>(replayed), failures);
    }
    return failures == 0 ? 0 : 1;
}
