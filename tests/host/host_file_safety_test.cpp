// epsfilter run as a user runs it, on files that must survive whatever it does: its own input given as
// the output under other names, failed runs over an older output, devices and FIFOs as outputs, and
// "-" for the standard streams. Every row checks that the input survives byte for byte, that an older
// output survives unless the run succeeded, that nothing that is not a regular file is removed, and that
// no temporary file is left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/host/host_process.h"
#include "tests/host/host_run.h"
#include "tests/support/test_files.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char kOlderOutput[] = "an older output, which must survive a failed run\n";

// A fresh folder for one row.
class RowFolder : public TempFolder {
public:
    // A read-only file or folder a row made must not keep the folder from going.
    ~RowFolder() {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path(), ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    // Names in the folder that the host made and should have removed.
    std::vector<std::string> leftTemporaries() const {
        std::vector<std::string> left;
        for (const std::string& name : names())
            if (name.rfind(".epsfilter-", 0) == 0) left.push_back(name);
        return left;
    }
};

struct References {
    std::string pgm = pnmBytes(5, 3, 1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 255});
    std::string eps;     // what a save of pgm between regular files writes
    std::string loaded;  // what a load of eps between regular files writes (PGM)
    std::string tiff;    // what a load of eps between regular files writes as TIFF
};

const References& references() {
    static const References made = [] {
        References r;
        TempFile pgm(".pgm"), eps(".eps"), back(".pgm");
        writeFileBytes(pgm.path(), r.pgm);
        EXPECT_EQ(runHost({"save", pgm.path(), eps.path()}).status, 0);
        r.eps = readFileBytes(eps.path());
        EXPECT_EQ(runHost({"load", eps.path(), back.path()}).status, 0);
        r.loaded = readFileBytes(back.path());
        TempFile tiff(".tif");
        EXPECT_EQ(runHost({"load", eps.path(), tiff.path()}).status, 0);
        r.tiff = readFileBytes(tiff.path());
        return r;
    }();
    return made;
}

// One row: what it sets up in its folder and runs, and what it expects.
struct Scene {
    std::vector<std::string> args;
    ProcessStreams streams;
    std::string input;            // must survive byte for byte
    std::string output;           // the output as named (a link, say)
    std::string outputFile;       // the regular file it ends in; empty for a stream
    std::string expected;         // the output's content after a successful run
    std::string special;          // a non-regular path that must still be there afterwards
    unsigned permissions = 0;     // natively, the output file's mode afterwards; 0 for any
    bool writtenInPlace = false;  // the output file is the same file afterwards, not a new one
};

struct Row {
    const char* name;
    std::function<Scene(const RowFolder&)> setUp;
    int status;
    std::string errorText;  // in the error stream
};

#if defined(_WIN32)
// A PNG's signature and header chunk alone: what a reader sees of the image's size before any pixel.
std::string pngHeaderOnly(uint32_t width, uint32_t height, int bitDepth, int colourType) {
    const auto big = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
    };
    std::string header = "IHDR" + big(width) + big(height) + std::string{char(bitDepth), char(colourType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + big(13) + header + big(0) + big(0) + "IDAT" + big(0) + big(0) +
           "IEND" + big(0xAE426082);
}
#endif

std::string anotherSpelling(const RowFolder& folder, const std::string& name) {
#if defined(_WIN32)
    return folder.path() + "\\.\\" + name;
#else
    return folder.path() + "/./" + name;
#endif
}

// A run of command over the input file inputName (holding input) into output, which, after a success,
// must hold expected.
Scene commandScene(const RowFolder& folder, const char* command, const char* inputName, const std::string& input,
                   const std::string& output, const std::string& expected) {
    Scene scene;
    scene.input = folder / inputName;
    writeFileBytes(scene.input, input);
    scene.output = scene.outputFile = output;
    scene.args = {command, scene.input, output};
    scene.expected = expected;
    return scene;
}

Scene saveScene(const RowFolder& folder, const std::string& output) {
    return commandScene(folder, "save", "in.pgm", references().pgm, output, references().eps);
}

Scene loadScene(const RowFolder& folder, const std::string& output) {
    return commandScene(folder, "load", "in.eps", references().eps, output, references().loaded);
}

// The row's input given as "-" on standard input.
Scene fromStandardInput(Scene scene) {
    scene.streams.standardInput = scene.input;
    scene.args[1] = "-";
    return scene;
}

// The row's output given as "-", standard output going to a file of the folder.
Scene toStandardOutput(const RowFolder& folder, Scene scene) {
    scene.output = scene.args.back() = "-";
    scene.outputFile = scene.streams.standardOutput = folder / "stdout";
    return scene;
}

// Standard output opened to append to a file that holds a line already, which must stay before the result.
Scene appendingToStandardOutput(const RowFolder& folder, Scene scene) {
    scene = toStandardOutput(folder, scene);
    scene.streams.appendOutput = true;
    writeFileBytes(scene.outputFile, "KEEP\n");
    scene.expected = "KEEP\n" + scene.expected;
    return scene;
}

Scene withOlderOutput(Scene scene) {
    writeFileBytes(scene.outputFile, kOlderOutput);
    return scene;
}

// The row's output is a device, which must still be there afterwards.
Scene onDevice(Scene scene) {
    scene.special = scene.output;
    scene.outputFile.clear();
    return scene;
}

// A device on which every write fails for want of space; wine gives Windows programs the system's own.
#if defined(_WIN32)
const char kFullDevice[] = "Z:\\dev\\full";
#else
const char kFullDevice[] = "/dev/full";
#endif

// A load onto the full device in the given format.
Scene loadOntoFullDevice(const RowFolder& folder, const char* format) {
    Scene scene = onDevice(loadScene(folder, kFullDevice));
    scene.args = {"load", "--format", format, scene.input, kFullDevice};
    return scene;
}

std::vector<Row> rows() {
    std::vector<Row> table = {
        {"save onto its input by the same name",
         [](const RowFolder& f) {
             Scene s = saveScene(f, "");
             s.args[2] = s.output = s.outputFile = s.input;
             return s;
         },
         1, "is the input file itself"},
        {"save onto its input spelt another way",
         [](const RowFolder& f) {
             Scene s = saveScene(f, "");
             s.args[2] = s.output = anotherSpelling(f, "in.pgm");
             s.outputFile = s.input;
             return s;
         },
         1, "is the input file itself"},
        {"load onto its input through a hard link",
         [](const RowFolder& f) {
             Scene s = loadScene(f, f / "link.pgm");
             fs::create_hard_link(s.input, s.output);
             return s;
         },
         1, "is the input file itself"},
        {"save replaces an existing output",
         [](const RowFolder& f) { return withOlderOutput(saveScene(f, f / "out.eps")); }, 0, ""},
        {"load replaces an existing output",
         [](const RowFolder& f) { return withOlderOutput(loadScene(f, f / "out.pgm")); }, 0, ""},
        {"failed save keeps the older output",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(saveScene(f, f / "out.eps"));
             writeFileBytes(s.input, "P5 3 3 255\nabcd");
             return s;
         },
         1, "the file ends early"},
        {"failed load keeps the older output",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(loadScene(f, f / "out.pgm"));
             writeFileBytes(s.input, references().eps.substr(0, references().eps.size() / 2));
             return s;
         },
         1, "in.eps: "},
        {"load from standard input", [](const RowFolder& f) { return fromStandardInput(loadScene(f, f / "out.pgm")); },
         0, ""},
        {"load to standard output", [](const RowFolder& f) { return toStandardOutput(f, loadScene(f, "")); }, 0, ""},
        {"load to standard output as asked by --format",
         [](const RowFolder& f) {
             Scene s = toStandardOutput(f, loadScene(f, ""));
             s.args = {"load", "--format", "pgm", s.input, "-"};
             return s;
         },
         0, ""},
        {"save from standard input", [](const RowFolder& f) { return fromStandardInput(saveScene(f, f / "out.eps")); },
         0, ""},
        {"save to standard output", [](const RowFolder& f) { return toStandardOutput(f, saveScene(f, "")); }, 0, ""},
        {"save over a read-only output is refused, as cp refuses it",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(saveScene(f, f / "out.eps"));
             fs::permissions(s.outputFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return s;
         },
         1, "out.eps: is read-only, so it is not replaced"},
        // The encoders say only that they failed: the reason is the system's.
        {"load to PNG onto a full device", [](const RowFolder& f) { return loadOntoFullDevice(f, "png"); }, 1,
         "full: cannot write: No space left on device"},
        {"load to TIFF onto a full device", [](const RowFolder& f) { return loadOntoFullDevice(f, "tif"); }, 1,
         "full: cannot write: No space left on device"},
#if defined(_WIN32)
        {"load to a path longer than Windows takes says so",
         [](const RowFolder& f) {
             return loadScene(f, f / std::string(200, 'a') + "\\" + std::string(100, 'b') + ".pgm");
         },
         1, ": the path is "},
#endif
        {"TIFF to a standard output that appends keeps what was there",
         [](const RowFolder& f) {
             Scene s = appendingToStandardOutput(f, loadScene(f, ""));
             s.args = {"load", "--format", "tif", s.input, "-"};
             s.expected = "KEEP\n" + references().tiff;
             return s;
         },
         0, ""},
        {"info of standard input",
         [](const RowFolder& f) {
             Scene s = toStandardOutput(f, fromStandardInput(loadScene(f, "")));
             s.args = {"info", "-"};
             s.expected = runHost({"info", s.input}).out;
             s.expected.replace(0, s.input.size(), "-");
             return s;
         },
         0, ""},
    };
#if defined(_WIN32)
    const std::vector<Row> windowsRows = {
        {"save from a PNG whose decoded frame passes the bound is refused before decoding",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(saveScene(f, f / "out.eps"));
             writeFileBytes(s.input, pngHeaderOnly(20000, 7000, 8, 4));
             return s;
         },
         1, "more than the 512 MB"},
    };
    table.insert(table.end(), windowsRows.begin(), windowsRows.end());
#else
    const std::vector<Row> nativeRows = {
        {"save onto its input through a symbolic link",
         [](const RowFolder& f) {
             Scene s = saveScene(f, f / "link.eps");
             fs::create_symlink(s.input, s.output);
             s.outputFile = s.input;
             return s;
         },
         1, "is the input file itself"},
        {"save through a symbolic link replaces its target and keeps its permissions",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(saveScene(f, f / "target.eps"));
             ::chmod(s.outputFile.c_str(), 0640);
             s.permissions = 0640;
             s.output = s.args[2] = f / "link.eps";
             fs::create_symlink("target.eps", s.output);
             return s;
         },
         0, ""},
        {"save onto a full device", [](const RowFolder& f) { return onDevice(saveScene(f, "/dev/full")); }, 1,
         "/dev/full: cannot write: No space left on device"},
        {"load onto a full device", [](const RowFolder& f) { return onDevice(loadScene(f, "/dev/full")); }, 1,
         "/dev/full: cannot write: No space left on device"},
        {"load over a writable output in a folder the user may not write to writes it in place",
         [](const RowFolder& f) {
             const std::string locked = f / "locked";
             fs::create_directory(locked);
             Scene s = withOlderOutput(loadScene(f, locked + "/out.pgm"));
             ::chmod(s.outputFile.c_str(), 0640);
             ::chmod(locked.c_str(), 0555);
             s.permissions = 0640;
             s.writtenInPlace = true;
             return s;
         },
         0, ""},
        {"load onto the null device", [](const RowFolder& f) { return onDevice(loadScene(f, "/dev/null")); }, 0, ""},
        {"load to /dev/stdout appends to what standard output holds",
         [](const RowFolder& f) {
             Scene s = appendingToStandardOutput(f, loadScene(f, ""));
             s.args = {"load", "--format", "pgm", s.input, "/dev/stdout"};
             return s;
         },
         0, ""},
        {"load to /proc/self/fd/1 appends to what standard output holds",
         [](const RowFolder& f) {
             Scene s = appendingToStandardOutput(f, loadScene(f, ""));
             s.args = {"load", "--format", "pgm", s.input, "/proc/self/fd/1"};
             return s;
         },
         0, ""},
        {"save to /dev/fd/1 appends to what standard output holds",
         [](const RowFolder& f) {
             Scene s = appendingToStandardOutput(f, saveScene(f, ""));
             s.args = {"save", s.input, "/dev/fd/1"};
             return s;
         },
         0, ""},
        {"info whose standard output is full fails with the reason",
         [](const RowFolder& f) {
             Scene s = loadScene(f, "");
             s.args = {"info", s.input};
             s.streams.standardOutput = "/dev/full";
             return s;
         },
         1, "standard output: cannot write: No space left on device"},
        {"a save past the file-size limit fails with the reason",
         [](const RowFolder& f) {
             Scene s = withOlderOutput(saveScene(f, f / "out.eps"));
             writeFileBytes(s.input, pnmBytes(100, 100, 1, std::vector<int>(100 * 100, 0x33)));
             s.streams.fileSizeBlocks = 4;
             return s;
         },
         1, "File too large"},
        {"info of an endless stream stops at 2 GiB",
         [](const RowFolder& f) {
             Scene s = loadScene(f, "");
             s.args = {"info", "/dev/zero"};
             return s;
         },
         1, "/dev/zero: the stream holds more than 2147483647 bytes"},
        {"load from a FIFO",
         [](const RowFolder& f) {
             Scene s = loadScene(f, f / "out.pgm");
             const std::string fifo = f / "fifo";
             ::mkfifo(fifo.c_str(), 0600);
             s.args[1] = s.special = fifo;
             return s;
         },
         0, ""},
    };
    table.insert(table.end(), nativeRows.begin(), nativeRows.end());
#endif
    return table;
}

bool isRegularOrMissing(const std::string& path) {
    const fs::file_status status = fs::status(path);
    return !fs::exists(status) || fs::is_regular_file(status);
}

// Feeds the FIFO of a row whose input it is, as a writer at a shell would.
std::thread feedFifo(const Scene& scene) {
    if (scene.args.size() < 2 || scene.args[1] != scene.special || scene.special.empty() ||
        isRegularOrMissing(scene.special))
        return std::thread();
    return std::thread([fifo = scene.special, bytes = readFileBytes(scene.input)] { writeFileBytes(fifo, bytes); });
}

TEST(HostFileSafety, NoRunLosesAFile) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        RowFolder folder;
        Scene scene = row.setUp(folder);
        scene.streams.temporaryFolder = folder.path();
        const std::string input = readFileBytes(scene.input);
        const bool olderOutput =
            !scene.outputFile.empty() && fileExists(scene.outputFile) && scene.outputFile != scene.input;
        const std::string older = olderOutput ? readFileBytes(scene.outputFile) : "";
        const fs::file_type specialType =
            scene.special.empty() ? fs::file_type::none : fs::status(scene.special).type();

        const fs::file_type outputType = fs::symlink_status(scene.output).type();
#if !defined(_WIN32)
        struct stat before = {};
        ::stat(scene.outputFile.c_str(), &before);
#endif
        std::thread feeder = feedFifo(scene);
        const ProcessRun run = runEpsfilterProcess(scene.args, scene.streams);
        if (feeder.joinable()) feeder.join();

        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.errorText), std::string::npos) << run.err;
        EXPECT_EQ(readFileBytes(scene.input), input) << "the input changed";
        if (row.status == 0 && !scene.outputFile.empty()) {
            EXPECT_EQ(readFileBytes(scene.outputFile), scene.expected)
                << "the output is not what a run between files gives";
        } else if (olderOutput) {
            EXPECT_EQ(readFileBytes(scene.outputFile), older) << "the older output changed";
        }
        if (!scene.special.empty()) {
            EXPECT_EQ(fs::status(scene.special).type(), specialType) << scene.special << " was removed or replaced";
        }
        if (outputType != fs::file_type::not_found) {
            EXPECT_EQ(fs::symlink_status(scene.output).type(), outputType)
                << "the output's name now names another kind";
        }
#if !defined(_WIN32)
        struct stat status = {};
        if (scene.permissions != 0 && ::stat(scene.outputFile.c_str(), &status) == 0) {
            EXPECT_EQ(status.st_mode & 07777, scene.permissions) << "the permissions changed";
        }
        if (scene.writtenInPlace) {
            EXPECT_EQ(status.st_ino, before.st_ino) << "the output was replaced by a new file";
        }
#endif
        EXPECT_EQ(folder.leftTemporaries(), std::vector<std::string>()) << "a temporary file was left";
    }
}

#if !defined(_WIN32)

// A FIFO as output is opened for writing only and written through, both for load (the rows as they
// come) and for save (the module's file copied to it); the FIFO itself stays.
TEST(HostFileSafety, FifoOutputIsWrittenThroughAndStays) {
    RowFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Scene scenes[] = {loadScene(folder, fifo), saveScene(folder, fifo)};
    for (const Scene& scene : scenes) {
        std::string received;
        std::thread reader([&] { received = readFileBytes(fifo); });
        const ProcessRun run = runEpsfilterProcess(scene.args, {"", "", folder.path()});
        reader.join();
        EXPECT_EQ(run.status, 0) << scene.args[0] << ": " << run.err;
        EXPECT_EQ(received, scene.expected) << scene.args[0];
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo))) << scene.args[0];
    }
    EXPECT_EQ(folder.leftTemporaries(), std::vector<std::string>());
}

// A reader of standard output that goes away ends the program by SIGPIPE, as it ends any program, and
// the copy of standard input goes with it.
TEST(HostFileSafety, ReaderThatGoesAwayLeavesNoTemporaryFile) {
    RowFolder folder;
    const std::string pgm = folder / "big.pgm", eps = folder / "big.eps";
    writeFileBytes(pgm, pnmBytes(1000, 1000, 1, std::vector<int>(1000 * 1000, 7)));
    ASSERT_EQ(runHost({"save", pgm, eps}).status, 0);
    const std::string command =
        "TMPDIR='" + folder.path() + "' '" + epsfilterProgram() + "' load - - < '" + eps + "' | head -c 1 > /dev/null";
    const pid_t child = spawnAsFromAShell({"/bin/sh", "-c", command});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(folder.leftTemporaries(), std::vector<std::string>());
}

// SIGTERM while the module writes: the older output stays as it was and the temporary file goes.
TEST(HostFileSafety, SignalDuringALongSaveLeavesTheOlderOutput) {
    RowFolder folder;
    const std::string input = folder / "big.pgm", output = folder / "out.eps";
    const int side = 4000;
    writeFileBytes(input, pnmBytes(side, side, 1, std::vector<int>(size_t(side) * side, 0x5A)));
    writeFileBytes(output, kOlderOutput);
    const std::string program = epsfilterProgram();
    const pid_t child = spawnAsFromAShell({program, "save", input, output});
    ASSERT_GT(child, 0);
    // The save has begun once its temporary file is there.
    while (folder.leftTemporaries().empty()) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the save ended before it could be interrupted";
    }
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the program did not end by the signal";
    EXPECT_EQ(readFileBytes(output), kOlderOutput);
    EXPECT_EQ(folder.leftTemporaries(), std::vector<std::string>());
}

// A batch on several threads ended by each signal the host handles: whichever thread the signal finds,
// no thread's temporary file stays behind, even one being made as the signal comes, and the program
// ends by the signal.
TEST(HostFileSafety, SignalDuringABatchLeavesNoTemporaryFile) {
    const struct rlimit noCore = {0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);  // SIGQUIT would dump core
    RowFolder in;
    const std::string pgm = pnmBytes(200, 200, 1, std::vector<int>(200 * 200, 0x21));
    const std::string program = epsfilterProgram();
    std::vector<std::string> words = {program, "save", "-j", "6", "-o", ""};
    for (int i = 0; i < 300; ++i) {
        words.push_back(in / ("f" + std::to_string(i) + ".pgm"));
        writeFileBytes(words.back(), pgm);
    }
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        RowFolder out;
        words[5] = out.path();
        const pid_t child = spawnAsFromAShell(words);
        ASSERT_GT(child, 0);
        // The batch has begun once a temporary file is there.
        while (out.leftTemporaries().empty()) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the batch ended before it could be interrupted";
        }
        ASSERT_EQ(::kill(child, signalNumber), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "the program did not end by the signal";
        EXPECT_EQ(out.leftTemporaries(), std::vector<std::string>());
    }
}

#endif

}  // namespace
