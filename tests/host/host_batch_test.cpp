// epsfilter's batch forms: many files into one folder through the one module, on several threads,
// each file as the single-file command would convert it, and every refusal before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tests/host/host_process.h"
#include "tests/host/host_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct BatchCase {
    const char* command;
    std::vector<std::string> options;
    // Input names and contents; the one named bad fails.
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string outputExtension;
};

TEST(HostBatch, GoodFilesAreConvertedAndTheBadOneReported) {
    const std::string eps1 = hexImageEps(3, 2, 8, 1, {"00807F", "102030"});
    const std::string eps2 = hexImageEps(2, 1, 8, 3, {"FF000000FF00"});
    const std::string eps3 = hexImageEps(5, 1, 1, 1, {"A8"});
    const BatchCase cases[] = {
        {"load",
         {},
         {{"a.eps", eps1}, {"b.eps", eps2}, {"bad.eps", "not an EPS file at all, only words"}, {"c.eps", eps3}},
         ".png"},
        {"load", {"--format", "tif"}, {{"a.eps", eps1}, {"bad.eps", "%!PS but no image"}, {"b.eps", eps2}}, ".tif"},
        {"save",
         {},
         {{"a.pgm", pnmBytes(2, 2, 1, {0, 64, 128, 255})},
          {"b.ppm", pnmBytes(1, 2, 3, {255, 0, 0, 0, 0, 255})},
          {"bad.pgm", "P5 4 4 255\nab"},
          {"c.pgm", pnmBytes(3, 1, 1, {9, 8, 7})}},
         ".eps"},
    };
    for (const BatchCase& c : cases) {
        const std::string what = std::string(c.command) + " " + c.outputExtension;
        TempFolder in, out, single;
        std::vector<std::string> args = {c.command, "-o", out.path(), "-j", "3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<std::string> expected;
        for (const auto& input : c.inputs) {
            writeFileBytes(in / input.first, input.second);
            args.push_back(in / input.first);
            expected.push_back(fs::path(input.first).stem().string() + c.outputExtension);
        }
        // An older output of the file that fails is not lost.
        writeFileBytes(out / ("bad" + c.outputExtension), "older output");
        std::sort(expected.begin(), expected.end());

        const HostRun run = runHost(args);
        EXPECT_EQ(run.status, 1) << what;
        const std::vector<std::string> errors = linesOf(run.err);
        ASSERT_EQ(errors.size(), 1u) << what << ": " << run.err;
        EXPECT_NE(errors[0].find(in / ("bad" + fs::path(c.inputs[0].first).extension().string())), std::string::npos)
            << what << ": " << errors[0];
        EXPECT_EQ(out.names(), expected) << what << ": no stray or missing files";
        EXPECT_EQ(readFileBytes(out / ("bad" + c.outputExtension)), "older output") << what;
        // Each output is what the single-file form makes of its input.
        for (const auto& input : c.inputs) {
            const std::string name = fs::path(input.first).stem().string() + c.outputExtension;
            if (name.rfind("bad", 0) == 0) continue;
            std::vector<std::string> one = {c.command};
            one.insert(one.end(), c.options.begin(), c.options.end());
            one.push_back(in / input.first);
            one.push_back(single / name);
            ASSERT_EQ(runHost(one).status, 0) << what << " " << name;
            EXPECT_EQ(readFileBytes(out / name), readFileBytes(single / name)) << what << " " << name;
        }
    }
}

TEST(HostBatch, RefusalsComeBeforeAnythingRuns) {
    TempFolder in, other, out;
    const std::string eps = hexImageEps(1, 1, 8, 1, {"00"});
    writeFileBytes(in / "x.eps", eps);
    writeFileBytes(other / "x.eps", eps);
    writeFileBytes(in / "y.eps", eps);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"load", "-o", out.path(), in / "y.eps", in / "x.eps", other / "x.eps"}, 2, "would both be written to"},
        {{"save", "-o", out.path(), in / "y.eps", "-"}, 2, "'-' has no file name"},
        {{"load", "-o", out / "missing", in / "x.eps"}, 1, "missing: does not exist; nothing was converted"},
        {{"load", "-o", in / "x.eps", in / "y.eps"}, 1, "x.eps: not a folder"},
        {{"load", "-o", out.path(), "--format", "bmp", in / "x.eps"}, 2, "unsupported output format 'bmp'"},
        {{"load", "-o", out.path(), "-j", "0", in / "x.eps"}, 2, "-j needs a number from 1 to 256"},
        {{"load", "-o", out.path(), "-j", "10000", in / "x.eps"}, 2, "-j needs a number from 1 to 256"},
        {{"load", "-o", out.path(), "--files-from", in / "none.txt"}, 1, "none.txt: cannot open the list of files"},
        {{"load", "-o", out.path()}, 2, "load -o DIR needs at least one file"},
        {{"save", "-o", out.path(), "--format", "tif", in / "x.eps"}, 2, "unknown option '--format'"},
        {{"load", "-j", "2", in / "x.eps", out / "x.png"}, 2, "-j needs -o DIR"},
    };
#if defined(_WIN32)
    // Names the file system holds as one: letters folded beyond ASCII (in the code page names come
    // in), and a drive-relative name, whose base name follows the drive.
    const bool utf8 = GetACP() == CP_UTF8;
    const std::string upper = utf8 ? "\xC3\x84" : "\xC4", lower = utf8 ? "\xC3\xA4" : "\xE4";
    // Joined here: the folders' own join would spell the names in UTF-8.
    const std::string upperName = in.path() + "\\" + upper + ".eps", lowerName = other.path() + "\\" + lower + ".eps";
    cases.push_back({{"load", "-o", out.path(), upperName, lowerName}, 2, "would both be written to"});
    cases.push_back({{"load", "-o", out.path(), in / "x.eps", "Z:x.eps"}, 2, "would both be written to"});
#endif
    for (const Case& c : cases) {
        const std::string what = c.message;
        const HostRun run = runHost(c.args);
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
        EXPECT_TRUE(out.names().empty()) << what << ": something was written";
    }
}

// --files-from takes the names one a line, from a file or from standard input, beside those on the
// command line; line ends of either kind and empty lines are no names.
TEST(HostBatch, NamesComeFromAList) {
    TempFolder in;
    const std::string eps = hexImageEps(1, 1, 8, 1, {"00"});
    for (const char* name : {"a.eps", "b.eps", "c.eps"}) writeFileBytes(in / name, eps);
    const std::string list = in / "list.txt";
    writeFileBytes(list, (in / "a.eps") + "\r\n\n" + (in / "b.eps") + "\n");
    struct Case {
        const char* name;
        bool fromStandardInput;
    };
    for (const Case& c : {Case{"a file", false}, Case{"standard input", true}}) {
        TempFolder out;
        const std::vector<std::string> args = {
            "load", "-o", out.path(), "--files-from", c.fromStandardInput ? "-" : list, in / "c.eps"};
        ProcessStreams streams;
        if (c.fromStandardInput) streams.standardInput = list;
        const ProcessRun run = runEpsfilterProcess(args, streams);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(out.names(), (std::vector<std::string>{"a.png", "b.png", "c.png"})) << c.name;
    }
}

#if !defined(_WIN32)
// Two inputs whose outputs are one file that the names do not show (a link in the folder here; letter
// case on a file system that folds it): the first conversion stays, and the second is refused.
TEST(HostBatch, NoOutputReplacesOneTheRunWrote) {
    TempFolder in, out, single;
    writeFileBytes(in / "a.eps", hexImageEps(3, 2, 8, 1, {"00807F", "102030"}));
    writeFileBytes(in / "b.eps", hexImageEps(2, 1, 8, 3, {"FF000000FF00"}));
    fs::create_symlink("b.png", out / "a.png");
    const HostRun run = runHost({"load", "-o", out.path(), "-j", "1", in / "a.eps", in / "b.eps"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("another input of this run was already written to this file"), std::string::npos) << run.err;
    ASSERT_EQ(runHost({"load", in / "a.eps", single / "a.png"}).status, 0);
    EXPECT_EQ(readFileBytes(out / "b.png"), readFileBytes(single / "a.png"));
    EXPECT_TRUE(fs::is_symlink(out / "a.png"));
}
#endif

}  // namespace
