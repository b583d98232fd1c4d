// epsfilter's commands end to end over the built module: usage, messages and exit statuses, saving each
// input kind and reading the result back, and loading every depth the module delivers.
#include <gtest/gtest.h>

#include "tests/host/host_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"

namespace {

// The expected texts are fragments looked for in the two streams, not whole outputs, so the
// wording around them may change freely.
struct UsageCase {
    std::vector<std::string> args;
    int status;
    std::string expectedOut;
    std::string expectedErr;
};

// Runs the command with bad argument lists, which must end with status 2 and show the usage on the
// error stream; help shows it on the output with status 0. The files named here need not exist,
// because the argument count or the option is refused first. For save, --format pgm is no option:
// the case expects the complaint about the number of files.
TEST(HostCommandLine, HelpAndUsageErrors) {
    const UsageCase cases[] = {
        {{"--help"}, 0, "usage: epsfilter info FILE...", ""},
        {{}, 2, "", "no command given"},
        {{"convert", "a", "b"}, 2, "", "unknown command 'convert'"},
        {{"info"}, 2, "", "info needs at least one file"},
        {{"load", "only.eps"}, 2, "", "load needs two files"},
        {{"save", "a.pgm", "b.eps", "c"}, 2, "", "save needs two files"},
        {{"load", "a.eps", "b.pgm", "--format"}, 2, "", "--format needs a format"},
        {{"save", "--format", "pgm", "a.pgm", "b.eps"}, 2, "", "save needs two files"},
        {{"info", "--files-from"}, 2, "", "--files-from needs a file of names"},
        {{"load", "--files-from", "list", "a.eps", "b.pgm"}, 2, "", "--files-from needs info or -o DIR"},
    };
    for (const UsageCase& c : cases) {
        const std::string name = c.args.empty() ? "(no arguments)" : c.args[0];
        const HostRun run = runHost(c.args);
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_NE(run.out.find(c.expectedOut), std::string::npos) << name << ": " << run.out;
        EXPECT_NE(run.err.find(c.expectedErr), std::string::npos) << name << ": " << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err.find("usage:"), std::string::npos) << name;
        }
    }
}

// Failures that arise from the files and not from the form of the command: status 1, a message
// holding the path or the cause, nothing left held in the kernel toolkit, and outputs left as they
// were.
TEST(HostCommandLine, FailuresNameTheFileAndTheCause) {
    TempFile text(".txt"), eps(".eps"), output(".pgm"), valid(".eps");
    writeFileBytes(valid.path(), hexImageEps(1, 1, 8, 1, {"00"}));
    TempFile cutShort(".pgm");
    // Three by three samples need 9 bytes and only 4 follow the header.
    writeFileBytes(cutShort.path(), "P5 3 3 255\nabcd");
    writeFileBytes(text.path(), "just some words, long enough to be read as a header\n");
#if defined(_WIN32)
    TempFile tall(".eps"), tallPng(".png");
    // One column by 1000001 rows at two digits a sample makes 2000002 digits, one row over the
    // limit the message names.
    writeFileBytes(tall.path(), hexImageEps(1, 1000001, 8, 1, {std::string(2000002, '0')}));
#endif
    TempFile lineBreak(".pgm");
    // The line break right after the P is taken as the second character of the kind, which gives
    // the message a control byte to escape.
    writeFileBytes(lineBreak.path(), "P\n3 3 255\n");
    const std::string missing = text.path() + ".missing";
    // Earlier content in the output makes a load that opens or empties it too early visible at the
    // end of the test.
    writeFileBytes(output.path(), "kept");
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // in the error stream, or for "not recognised" in the output
    };
    const Case cases[] = {
        {{"info", missing}, missing + ": cannot open the file (result -10 ResultOpenError)"},
        {{"info", text.path()}, text.path() + ": not recognised"},
        {{"save", missing, eps.path()}, missing + ": cannot open the file"},
        {{"save", text.path(), eps.path()}, "unsupported image format"},
        {{"save", cutShort.path(), eps.path()}, cutShort.path() + ": the file ends early"},
        {{"load", missing, output.path()}, missing + ": cannot open the file (result -10 ResultOpenError)"},
        {{"load", text.path(), output.path()}, "not recognised as an EPS file this filter reads"},
        {{"load", valid.path(), valid.path() + ".bmp"}, "unsupported output format"},
        {{"info", programFolder()}, programFolder() + ": is a folder; give a file name"},
        {{"load", valid.path(), programFolder()}, programFolder() + ": is a folder; give a file name"},
        // After "--" every word is a file, also one that looks like an option.
        {{"load", "--", "--format", output.path()}, "--format: cannot open the file (result -10"},
        // A control byte read from a file is shown escaped, so that the message stays one line.
        {{"save", lineBreak.path(), eps.path()}, "unsupported netpbm kind P\\n (only P2"},
#if defined(_WIN32)
        // Natively libpng's limits are lifted (HostPng); wine's encoder keeps them, and the host says so.
        {{"load", tall.path(), tallPng.path()}, "cannot write a PNG of more than 1000000 rows or columns"},
#endif
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that something left held is reported against the command
        // that left it.
        const KernelSnapshot before;
        const HostRun run = runHost(c.args);
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_NE((run.err + run.out).find(c.expected), std::string::npos) << what << ": " << run.err << run.out;
        expectNothingHeld(before, what.c_str());
    }
    EXPECT_EQ(readFileBytes(output.path()), "kept") << "a file that cannot be loaded leaves the output alone";
    EXPECT_FALSE(fileExists(eps.path())) << "a failed save leaves no partial EPS behind";
}

// The folder is the input's path with .none added, so it does not exist. The message has to give
// the output as the user typed it, and the system's reason, although the step that fails is
// creating a temporary file.
TEST(HostCommandLine, SaveIntoMissingFolderNamesTheOutputAndTheReason) {
    TempFile input(".pgm");
    writeFileBytes(input.path(), pnmBytes(2, 1, 1, {0, 255}));
    const HostRun run = runHost({"save", input.path(), input.path() + ".none/out.eps"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(input.path() + ".none/out.eps: cannot create a temporary file in "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": No such file or directory"), std::string::npos) << run.err;
}

TEST(HostCommandLine, LoadOfAnImageCutShortLeavesNoOutput) {
    TempFile eps(".eps"), output(".pgm");
    // Four by three 8-bit samples need 12 bytes. The two rows given hold only 4 + 2 = 6, and the
    // text is then cut to at most 150 characters, so the data runs out before the last row.
    writeFileBytes(eps.path(), hexImageEps(4, 3, 8, 1, {"00112233", "4455"}).substr(0, 150));
    const HostRun run = runHost({"load", eps.path(), output.path()});
    EXPECT_EQ(run.status, 1);
    // Position 0 is required, not just a match somewhere: the line has to begin with the program's
    // name and then the input, since the input is what is at fault.
    EXPECT_EQ(run.err.find("epsfilter: " + eps.path() + ": "), 0u) << run.err;
    EXPECT_FALSE(fileExists(output.path()));
}

// Each input: its file bytes, its size, and the grey image the module must be handed for it.
struct SaveCase {
    const char* name;
    const char* suffix;
    std::string bytes;
    int width;
    int height;
    // One value from 0 to 255 for each pixel, row by row from the top, so width x height values.
    std::vector<int> grey;
};

// Nothing is put between the two parts, so the body has to begin with the blank or line break that
// ends the magic.
std::string plainPnm(const char* magic, const std::string& body) { return std::string(magic) + body; }

// Expected greys are worked out by hand except in the first case. With maxval 15 a sample is
// scaled by 255 / 15 = 17, so 7 becomes 119 and 14 becomes 238. Of 16 bits, 32768 becomes 128 and
// 257 becomes 1. Colour goes through luma weights: pure red gives 76, green 150, blue 29, and 10,
// 20, 30 gives 18.
std::vector<SaveCase> saveCases() {
    std::vector<SaveCase> cases = {
        {"binary PGM 7x5, rows all differ", ".pgm", "", 7, 5, {}},
        {"plain PGM, maxval 15, comments",
         ".pgm",
         plainPnm("P2", "\n# made by hand\n3 2 # size\n15\n0 7 8\n15 1 14\n"),
         3,
         2,
         {0, 119, 136, 255, 17, 238}},
        {"binary PPM colour to luma",
         ".ppm",
         pnmBytes(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}),
         2,
         2,
         {76, 150, 29, 18}},
        {"plain PPM, 16-bit samples",
         ".ppm",
         plainPnm("P3", " 3 1 65535 65535 65535 65535  32768 32768 32768  257 257 257\n"),
         3,
         1,
         {255, 128, 1}},
        {"binary PGM, 16-bit samples",
         ".pgm",
         std::string("P5 2 1 65535\n") + char(0xFF) + char(0xFF) + char(0x80) + char(0x00),
         2,
         1,
         {255, 128}},
        // netpbm reads a comment right after the maxval up to its line end; a '#' after the blank is a sample.
        {"binary PGM, a comment right after the maxval",
         ".pgm",
         std::string("P5 2 1 255# made by hand\n") + char(0x23) + char(0x80),
         2,
         1,
         {0x23, 0x80}},
        {"binary PGM, '#' as the first sample", ".pgm", std::string("P5 2 1 255\n#") + char(0x80), 2, 1, {0x23, 0x80}},
    };
    // The first case was listed without bytes or samples and gets both here. The reference stays
    // valid because no case is added to the vector afterwards.
    SaveCase& pattern = cases[0];
    // The step of 37 changes each sample and the extra 11 for each row of 7 shifts the rows: row 0
    // starts 0, 37, 74 and row 1 starts at (259 + 11) % 256 = 14. A row that is swapped, repeated
    // or turned round would therefore show.
    for (int i = 0; i < pattern.width * pattern.height; ++i) pattern.grey.push_back((i * 37 + i / 7 * 11) % 256);
    pattern.bytes = pnmBytes(pattern.width, pattern.height, 1, pattern.grey);
    return cases;
}

std::string expectedInfoLine(const std::string& path, int width, int height) {
    // Each row is rounded up to a multiple of 4 bytes before it is counted: 5 x 3 pixels make 8 x
    // 3 = 24 bytes, not 15.
    const int imageSize = (width + 3) / 4 * 4 * height;
    return path + ": format 16 (EPS with hexadecimal image), " + std::to_string(width) + " x " +
           std::to_string(height) + ", 8 bits per pixel, " + std::to_string(imageSize) + " bytes, compression None\n";
}

// Takes each input through save, info and load in turn, each step reading the EPS that save wrote.
// Colour comes back as grey, so the result is compared with the expected grey image and not with
// the input. A failed save or load ends the test, as the later checks would have nothing to read.
TEST(HostCommandLine, SaveThenInfoThenLoadGivesTheGreyImageBack) {
    for (const SaveCase& c : saveCases()) {
        TempFile input(c.suffix), eps(".eps"), back(".pgm");
        writeFileBytes(input.path(), c.bytes);
        // One snapshot covers all three commands, so something held by any of them shows at the
        // end.
        const KernelSnapshot before;
        const HostRun save = runHost({"save", input.path(), eps.path()});
        ASSERT_EQ(save.status, 0) << c.name << ": " << save.err;
        const HostRun info = runHost({"info", eps.path()});
        EXPECT_EQ(info.status, 0) << c.name << ": " << info.err;
        EXPECT_EQ(info.out, expectedInfoLine(eps.path(), c.width, c.height)) << c.name;
        const HostRun load = runHost({"load", eps.path(), back.path()});
        ASSERT_EQ(load.status, 0) << c.name << ": " << load.err;
        EXPECT_EQ(readFileBytes(back.path()), pnmBytes(c.width, c.height, 1, c.grey)) << c.name;
        expectNothingHeld(before, c.name);
        EXPECT_EQ(KernelTestLivePalettes(), 0) << c.name << ": the host released the module's palette";
    }
}

// The unreadable file stands between two good ones. The second good line shows that the run goes
// on after a failure, and status 1 shows that the failure is not forgotten. The output is compared
// whole, which also fixes the order of the lines.
TEST(HostCommandLine, InfoDescribesEveryFileAndFailsIfOneFails) {
    TempFile input(".pgm"), eps(".eps"), text(".txt");
    writeFileBytes(input.path(), pnmBytes(5, 3, 1, std::vector<int>(15, 9)));
    writeFileBytes(text.path(), "not an image at all, but more than thirty bytes\n");
    ASSERT_EQ(runHost({"save", input.path(), eps.path()}).status, 0);
    const HostRun run = runHost({"info", eps.path(), text.path(), eps.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expectedInfoLine(eps.path(), 5, 3) + text.path() + ": not recognised\n" +
                           expectedInfoLine(eps.path(), 5, 3));
}

// An image through decode filters is told as a PostScript image, its filters as the compression.
TEST(HostCommandLine, InfoNamesTheFiltersOfAWiderImage) {
    TempFile eps(".eps");
    // The samples 00, 7f and ff arrive through a filter, with > as the end of the hexadecimal
    // data. Three bytes a row round up to the 4 bytes expected below.
    writeFileBytes(eps.path(), crlfLines({"%!PS-Adobe-3.0 EPSF-3.0",
                                          "3 1 8 [3 0 0 -1 0 1] currentfile /ASCIIHexDecode filter image", "007fff>"}));
    const HostRun run = runHost({"info", eps.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, eps.path() +
                           ": format 16 (EPS with PostScript image), 3 x 1, 8 bits per pixel, 4 bytes, "
                           "compression ASCIIHex\n");
}

// Each EPS image: its depth, its hexadecimal rows, the output kind and the samples expected there.
struct LoadCase {
    const char* name;
    // bits counts one component, so a pixel takes bits x components: 8 x 3 is the 24-bit case and
    // 8 x 4 the 32-bit one.
    int width, height, bits, components;
    // A line of digits need not be a whole row or even a whole byte: 007 and FFF together give 00,
    // 7F, FF.
    std::vector<std::string> hexLines;
    const char* suffix;
    int channels;
    std::vector<int> samples;
    bool letter = false;  // read with --letter
};

// Compares the whole output file with one built from the expected samples, so a wrong header,
// channel count or row order fails too.
TEST(HostCommandLine, LoadConvertsEveryDepthForItsOutput) {
    // Each row starts on a new byte, and its spare low bits are ignored: 9 one-bit pixels take two
    // bytes, so 5500 gives 0, 1, 0, 1, 0, 1, 0, 1, 0. In 0F80 three 4-bit pixels are 0, 15 and 8,
    // which become 0, 240, 128 at 16 a step or 0, 255, 136 at 17. In the CMYK row the third pixel
    // is 100, 50, 0 with black 100, so red is 255 - 200 = 55, green 105 and blue 155.
    const LoadCase cases[] = {
        {"1-bit, 9 wide: white is 1",
         9,
         2,
         1,
         1,
         {"FF80", "5500"},
         ".pgm",
         1,
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
        // The letter's 4-bit ramp ends at 240; the wider reading puts 4-bit grey on its true levels, i x 17.
        {"4-bit through the letter's 16-step ramp",
         3,
         2,
         4,
         1,
         {"0F80", "F010"},
         ".pgm",
         1,
         {0, 240, 128, 240, 0, 16},
         true},
        {"4-bit on true levels", 3, 2, 4, 1, {"0F80", "F010"}, ".pgm", 1, {0, 255, 136, 255, 0, 17}},
        {"8-bit, digits split over lines", 3, 1, 8, 1, {"007", "FFF"}, ".pgm", 1, {0, 127, 255}},
        {"8-bit grey to PPM", 2, 1, 8, 1, {"10F0"}, ".ppm", 3, {16, 16, 16, 240, 240, 240}},
        {"24-bit stays RGB",
         2,
         2,
         8,
         3,
         {"FF000000FF00", "0000FF0A141E"},
         ".pnm",
         3,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}},
        {"24-bit to PGM by luma", 2, 1, 8, 3, {"FF000000FF00"}, ".pgm", 1, {76, 150}},
        {"32-bit CMYK: colour is 255 - min(255, ink + black)",
         4,
         1,
         8,
         4,
         {"00000000FF000000643200646400C800"},
         ".ppm",
         3,
         {255, 255, 255, 0, 255, 255, 55, 105, 155, 155, 255, 55}},
    };
    for (const LoadCase& c : cases) {
        TempFile eps(".eps"), out(c.suffix);
        writeFileBytes(eps.path(), hexImageEps(c.width, c.height, c.bits, c.components, c.hexLines));
        const KernelSnapshot before;
        const HostRun load = c.letter ? runHost({"load", "--letter", eps.path(), out.path()})
                                      : runHost({"load", eps.path(), out.path()});
        ASSERT_EQ(load.status, 0) << c.name << ": " << load.err;
        EXPECT_EQ(readFileBytes(out.path()), pnmBytes(c.width, c.height, c.channels, c.samples)) << c.name;
        expectNothingHeld(before, c.name);
        EXPECT_EQ(KernelTestLivePalettes(), 0) << c.name;
    }
}

// Makes the toolkit fail at a chosen write or allocation in the middle of a save. The message must
// name the output file and the result, the partial file must be gone, and nothing may stay held.
TEST(HostCommandLine, KernelFailuresDuringSaveAreReportedByName) {
    TempFile input(".pgm");
    writeFileBytes(input.path(), pnmBytes(3, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. It is called
        // just before the run, so the count of writes or allocations starts there.
        void (*arm)();
        std::string expected;
    };
    const Case cases[] = {
        // The header takes 19 writes; the 21st is the second row's line.
        {"short write of a row", [] { KernelTestShortWrite(21); },
         "the file could not be written completely; the disk may be full (result -5 ResultWriteError)"},
        {"no line buffer", [] { KernelTestFailAllocation(1); }, "not enough memory (result -1 ResultNoMemory)"},
    };
    // Held loaded, so that each run finds the module already attached and the armed control meets the
    // save's own allocations and writes, not the module's start-up.
    ModuleLibrary held;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &held));
    for (const Case& c : cases) {
        TempFile eps(".eps");
        const FailureControlsOff off;
        // Taken before the failure is armed and the command runs, so the comparison covers the
        // clean-up on the failing path.
        const KernelSnapshot before;
        c.arm();
        const HostRun run = runHost({"save", input.path(), eps.path()});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(eps.path() + ": " + c.expected), std::string::npos) << c.name << ": " << run.err;
        expectNothingHeld(before, c.name);
        EXPECT_FALSE(fileExists(eps.path())) << c.name << ": the partial EPS is removed";
    }
    unloadModuleLibrary(&held);
}

// A picture whose first row lies at the bottom of the page (matplotlib's flipped concat) comes out
// upright: the module gives its rows in file order with rowOrder 2, the host turns them.
TEST(HostCommandLine, LoadTurnsABottomFirstPictureUpright) {
    TempFile eps(".eps"), out(".pgm");
    // The image matrix puts file row 0 at y = 1 of the unit square, and the concat maps y = 1 to
    // -3 + 3 = 0, the bottom of the page. The two flips cancel out, so the first row in the file
    // is the lowest one.
    writeFileBytes(eps.path(),
                   "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 3\n/s 1 string def\n"
                   "[1 0 0 -3 0 3] concat\n1 3 8 [1 0 0 -3 0 3] {currentfile s readhexstring pop} image\n"
                   "00807F\nshowpage\n");
    const KernelSnapshot before;
    const HostRun load = runHost({"load", eps.path(), out.path()});
    ASSERT_EQ(load.status, 0) << load.err;
    // The file holds 00, 80, 7F, that is 0, 128, 127 from the bottom up, so the upright picture
    // reads 127, 128, 0.
    EXPECT_EQ(readFileBytes(out.path()), pnmBytes(1, 3, 1, {127, 128, 0}));
    expectNothingHeld(before, "a bottom-first picture");
}

}  // namespace
