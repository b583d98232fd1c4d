// What epsfilter says when the module refuses a file for its content: the host's closed list of
// explanations, found in the binary header, the TIFF preview's first directory or the image statement,
// and never a wrapped size printed as if it were real. The first table is the letter's reading (--letter),
// the second the wider reading's.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/host_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"
#include "toolkit/host/line_stream.h"

namespace {

// A PostScript text EPS whose image call is the given text, over a few hexadecimal lines.
std::string postScriptWithCall(const std::string& call) {
    // Whatever the call says, the data is two lines of eight hex digits, 8 bytes in all, which
    // suits a 4 x 2 image of 8 bits. A case that states another geometry is judged by its call,
    // not by having enough data.
    return crlfLines({"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 4 2", "/picstr 4 string def", call, "1b1b1b1b",
                      "1b1b1b1b", "showpage"});
}

// geometry is width, height and bits per sample. op is all that follows the data procedure, so "1
// 2 8" with "false 2 colorimage" makes a two-component call. The matrix stays that of a 4 x 2
// image.
std::string callWith(const std::string& geometry, const std::string& op) {
    return geometry + " [4 0 0 -2 0 2] {currentfile picstr readhexstring pop} " + op;
}

// The preview's directory entry tag, a short held in the entry, set to value.
std::string withShortEntry(std::string tiff, uint16_t tag, uint16_t value) {
    // The first directory's offset is little-endian at byte 4. Only its low 16 bits are read, so
    // the directory must start below 65536, and the uint8_t casts keep bytes from 0x80 up from
    // being sign-extended.
    const uint32_t directory = uint32_t(uint8_t(tiff[4])) | uint32_t(uint8_t(tiff[5])) << 8;
    // Tag, type 3 (a short) and a count of one, all little-endian: tag 259 gives 03 01 03 00 01 00
    // 00 00. An entry that holds several values, such as the bit depths of an RGB image, does not
    // match.
    const std::string entryStart = {char(tag & 0xFF), char(tag >> 8), 3, 0, 1, 0, 0, 0};
    const size_t at = tiff.find(entryStart, directory);
    // Without a matching entry the TIFF comes back unchanged and nothing here reports it. The
    // value starts 8 bytes into the entry.
    if (at != std::string::npos) {
        tiff[at + 8] = char(value & 0xFF);
        tiff[at + 9] = char(value >> 8);
    }
    return tiff;
}

// The preview's first two directory entries swapped, out of the ascending order the format keeps.
std::string withEntriesSwapped(std::string tiff) {
    const uint32_t directory = uint32_t(uint8_t(tiff[4])) | uint32_t(uint8_t(tiff[5])) << 8;
    // A directory opens with a two-byte count, then has entries of 12 bytes each, so bytes 0 to 11
    // after the count trade places with bytes 12 to 23. The directory must hold at least two
    // entries.
    const auto first = tiff.begin() + std::ptrdiff_t(directory + 2);
    std::swap_ranges(first, first + 12, first + 12);
    return tiff;
}

// The PostScript section holds an image of its own, yet the --letter cases still expect the
// refusal to be about the preview.
std::string previewEps(const std::string& tiff) { return binaryHeaderEps(hexEpsFile(patternImage(2, 2, 8)), tiff); }

TEST(HostMessages, RefusalsAreExplainedFromTheFile) {
    const std::string grey = uncompressedTiff(patternImage(3, 2, 8));
    const std::string rgb = uncompressedTiff(patternImage(3, 2, 24));
    std::string noPreview = previewEps(grey);
    // Bytes 20 to 23 of the binary header give the preview's offset and bytes 24 to 27 its length;
    // both become zero.
    noPreview.replace(20, 8, std::string(8, '\0'));
    std::string endlessPreview = previewEps(grey);
    // The offset stays valid and only the length changes. Added in 32 bits, an offset of 30 and
    // this length would wrap to 29, which looks like a place inside the file.
    endlessPreview.replace(24, 4, std::string(4, '\xFF'));
    struct Case {
        const char* name;
        const char* command;
        std::string bytes;
        std::string expected;  // in the output or the error stream
    };
    // The two size cases lie on either side of the 32-bit limit. 70000 x 70000 x 4 is 19600000000
    // bytes, which would wrap to 2420130816. A row of 600000000 samples is 4800000000 bits, too
    // many for 32 bits, but its 600000000 bytes fit.
    const Case cases[] = {
        {"PostScript without an image", "info", crlfLines({"%!PS-Adobe-3.0 EPSF-3.0", "0 0 moveto", "showpage"}),
         ": not recognised: PostScript without a hexadecimal image this filter reads"},
        {"2 bits per sample", "load", postScriptWithCall(callWith("4 2 2", "image")),
         ": 2 bits per sample not supported (result -9 ResultBadFormat)"},
        {"16 bits per sample", "load", postScriptWithCall(callWith("1 2 16", "image")),
         ": 16 bits per sample not supported (result -9 ResultBadFormat)"},
        {"8 bits but two components: not told as bits", "load",
         postScriptWithCall(callWith("1 2 8", "false 2 colorimage")),
         ": unsupported or damaged image format (result -9 ResultBadFormat)"},
        {"size beyond 32 bits", "info", postScriptWithCall(callWith("70000 70000 8", "false 4 colorimage")),
         ", 70000 x 70000, 32 bits per pixel, an image whose size does not fit 32 bits, compression None"},
        {"a row beyond 32 bits of bits, the image within 32 bits of bytes", "info",
         postScriptWithCall(callWith("600000000 1 8", "image")),
         ", 600000000 x 1, 8 bits per pixel, 600000000 bytes, compression None"},
        {"old-style JPEG preview", "info", previewEps(withShortEntry(grey, 259, 6)),
         ": binary-header EPS whose TIFF preview this filter cannot read (old-style JPEG compression)"},
        {"planar RGB preview", "load", previewEps(withShortEntry(rgb, 284, 2)),
         ": binary-header EPS whose TIFF preview this filter cannot read (no compression, planar layout)"},
        {"12-bit preview", "info", previewEps(withShortEntry(grey, 258, 12)), ": 12 bits per sample not supported"},
        {"preview entries out of order, as the companion reads them", "info", previewEps(withEntriesSwapped(grey)),
         ": binary-header EPS whose TIFF preview this filter cannot read (a damaged TIFF header)"},
        {"no preview", "info", noPreview,
         ": binary-header EPS whose TIFF preview this filter cannot read (no TIFF preview)"},
        {"preview length 0xFFFFFFFF", "info", endlessPreview,
         ": binary-header EPS whose TIFF preview this filter cannot read (its stated place runs past the end of the "
         "file)"},
    };
    for (const Case& c : cases) {
        // Nothing writes to out beforehand, so a file found there after the run can only come from
        // the load.
        TempFile eps(".eps"), out(".pgm");
        writeFileBytes(eps.path(), c.bytes);
        const std::string command = c.command;
        const HostRun run = command == "info" ? runHost({"info", "--letter", eps.path()})
                                              : runHost({"load", "--letter", eps.path(), out.path()});
        // The streams are joined because info may describe a file on one and a refusal may arrive
        // on the other.
        const std::string said = run.out + run.err;
        // The file's path must come first, or directly after "epsfilter: ", which is 11 characters
        // long. A missing path gives npos and fails too.
        EXPECT_EQ(said.find(eps.path()), said.find("epsfilter: ") == 0 ? 11u : 0u) << c.name << ": " << said;
        EXPECT_NE(said.find(c.expected), std::string::npos) << c.name << ": " << said;
        EXPECT_FALSE(command == "load" && fileExists(out.path())) << c.name;
    }
}

TEST(HostMessages, WiderRefusalsAreExplainedFromTheFile) {
    const std::string grey = uncompressedTiff(patternImage(3, 2, 8));
    // A PostScript section the wider reading cannot know: one stream given as all three sources.
    const std::string oneStreamThrice =
        crlfLines({"%!PS-Adobe-3.0 EPSF-3.0", "4 2 8 [4 0 0 -2 0 2] currentfile dup dup true 3 colorimage", "00"});
    struct Case {
        const char* name;
        const char* command;
        std::string bytes;
        std::string expected;
    };
    // In the last case neither part can be read: the section has its one stream duplicated as
    // three sources, and the preview has compression 6. The message must then be the preview's,
    // not the section's.
    const Case cases[] = {
        {"PostScript without an image", "info", crlfLines({"%!PS-Adobe-3.0 EPSF-3.0", "0 0 moveto", "showpage"}),
         ": not recognised: PostScript whose image this filter cannot read without running it"},
        {"one stream as three sources", "load", oneStreamThrice,
         ": PostScript whose image this filter cannot read without running it (result -9 ResultBadFormat)"},
        {"unreadable PostScript section: the preview as before", "info",
         binaryHeaderEps(oneStreamThrice, withShortEntry(grey, 259, 6)),
         ": binary-header EPS whose TIFF preview this filter cannot read (old-style JPEG compression)"},
    };
    for (const Case& c : cases) {
        TempFile eps(".eps"), out(".pgm");
        writeFileBytes(eps.path(), c.bytes);
        const std::string command = c.command;
        // Without --letter the same commands take the wider reading.
        const HostRun run =
            command == "info" ? runHost({"info", eps.path()}) : runHost({"load", eps.path(), out.path()});
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find(c.expected), std::string::npos) << c.name << ": " << said;
        EXPECT_FALSE(command == "load" && fileExists(out.path())) << c.name;
    }
}

TEST(HostMessages, OpenFailuresGiveTheSystemsReason) {
    // The path is never written to, so opening it must fail.
    TempFile missing(".eps");
    const HostRun run = runHost({"info", missing.path()});
    EXPECT_EQ(run.status, 1);
    const std::string prefix = missing.path() + ": cannot open the file (result -10 ResultOpenError): ";
    const size_t at = run.err.find(prefix);
    // This has to stop the test, since the sum below would wrap if at were npos.
    ASSERT_NE(at, std::string::npos) << run.err;
    // Two characters are allowed for a line end, so a message that stops after the prefix fails.
    EXPECT_GT(run.err.size(), at + prefix.size() + 2) << "no reason given: " << run.err;
#if !defined(_WIN32)
    // The wording is the system's own, so it is compared only off Windows.
    EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
#endif
}

// The buffer passes back the pointer it was built with, which must therefore point to a vector of
// strings.
void keepLine(const std::string& line, void* lines) { static_cast<std::vector<std::string>*>(lines)->push_back(line); }

// The error stream hands each line over whole, however it was put together, and nothing before its end.
TEST(HostMessages, EachLineIsWrittenAtOnce) {
    // Declared outside the block because the buffer still hands over a line while it is being
    // destroyed.
    std::vector<std::string> lines;
    {
        LineStreamBuffer buffer(&keepLine, &lines);
        std::ostream err(&buffer);
        err << "epsfilter: "
            << "a.eps"
            << ": " << 7 << " rows";
        // An explicit flush must not push out an unfinished line; only a line end or the buffer's
        // destruction does.
        err.flush();
        EXPECT_TRUE(lines.empty()) << "a part of a line went out";
        err << "\n"
            << "two\nthree\n"
            << "cut";
    }
    // The second insertion held two line ends and gives two entries. "cut" has no line end and
    // arrives only when the block closes.
    EXPECT_EQ(lines, (std::vector<std::string>{"epsfilter: a.eps: 7 rows\n", "two\n", "three\n", "cut"}));
}

}  // namespace
