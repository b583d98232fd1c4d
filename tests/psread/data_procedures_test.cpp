// How the samples reach the image call: separate colour planes assembled into the rows an interleaved
// twin gives, and data the loader cannot read as plain hexadecimal digits refused before decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/psread/load_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/opened_files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace {

std::string hexOf(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The samples of interleaved rows as the planes give them, in rounds of unit bytes of each plane, one
// unit a line. The last round's units are whole, as readhexstring reads whole strings: bytes beyond the
// image are 0xEE.
std::string planarData(const ByteRows& rows, int32_t planes, uint32_t unit) {
    const size_t width = rows[0].size() / size_t(planes);
    const size_t samples = width * rows.size();
    std::string text;
    for (size_t start = 0; start < samples; start += unit) {
        for (int32_t plane = 0; plane < planes; ++plane) {
            std::vector<uint8_t> bytes(unit, 0xEE);
            for (size_t i = 0; i < unit && start + i < samples; ++i) {
                const size_t sample = start + i;
                bytes[i] = rows[sample / width][(sample % width) * size_t(planes) + size_t(plane)];
            }
            text += hexOf(bytes.data(), bytes.size()) + "\r\n";
        }
    }
    return text;
}

std::string interleavedData(const ByteRows& rows) {
    std::string text;
    for (const std::vector<uint8_t>& row : rows) text += hexOf(row.data(), row.size()) + "\r\n";
    return text;
}

std::string callOperands(int32_t width, int32_t height, int32_t bits) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h + "] ";
}

const char* const kPlaneNames[] = {"rpicstr", "gpicstr", "bpicstr", "kpicstr"};

// How the file gives each plane's procedure: the definitions in front of the call and the procedure
// of one plane, with NAME standing for that plane's string.
struct ProcedureStyle {
    const char* name;
    std::vector<std::string> definitions;
    std::string procedure;
};

std::string replaced(std::string text, const std::string& name) {
    const size_t at = text.find("NAME");
    return at == std::string::npos ? text : text.replace(at, 4, name);
}

std::string planarEps(const ProcedureStyle& style, int32_t width, int32_t height, int32_t planes, uint32_t unit,
                      const std::string& data, int32_t bits = 8) {
    std::vector<std::string> lines = style.definitions;
    std::string call = callOperands(width, height, bits);
    for (int32_t plane = 0; plane < planes; ++plane) {
        const std::string name = kPlaneNames[plane];
        lines.push_back("/" + name + " " + std::to_string(unit) + " string def");
        call += replaced(style.procedure, name) + " ";
    }
    lines.push_back(call + "true " + std::to_string(planes) + " colorimage");
    return epsWithLines(lines) + data;
}

// pnmtops's own definition, over three lines as it writes it.
const ProcedureStyle kPnmtopsStyle = {"readstring defined over three lines",
                                      {"/readstring {", "  currentfile exch readhexstring pop", "} bind def"},
                                      "{ NAME readstring }"};
const ProcedureStyle kPlainStyle = {"the read in the procedure", {}, "{currentfile NAME readhexstring pop}"};
const ProcedureStyle kBoundStyle = {"bound procedure", {}, "{currentfile NAME readhexstring pop} bind"};

TEST(PlanarColour, DecodesToTheRowsOfTheInterleavedTwin) {
    const int32_t width = 5;
    const int32_t height = 3;
    const struct {
        int32_t planes;
        uint32_t unit;
        const ProcedureStyle& style;
    } cases[] = {
        {3, 5, kPnmtopsStyle}, {3, 4, kPnmtopsStyle}, {3, 7, kPlainStyle},  {3, 1, kBoundStyle},
        {4, 5, kPlainStyle},   {4, 6, kPnmtopsStyle}, {4, 15, kBoundStyle},
    };
    for (const auto& c : cases) {
        const std::string where =
            std::string(c.style.name) + ", " + std::to_string(c.planes) + " planes, unit " + std::to_string(c.unit);
        SCOPED_TRACE(where);
        const ByteRows rows = randomRows(width * c.planes, height, c.unit * 10 + uint32_t(c.planes));
        LoadSetup setup;
        setup.bytesPerRow = size_t(width * c.planes);
        const std::string words = c.planes == 3 ? "false 3 colorimage" : "false 4 colorimage";
        const LoadRun twin = loadBytes(imageCallEps(width, height, 8, interleavedData(rows), words), setup);
        ASSERT_EQ(twin.result, ResultSuccess);
        ASSERT_EQ(twin.log.rows, rows);
        for (const uint32_t readSize : {1u, 7u, kDefaultReadSize}) {
            const KernelSnapshot before;
            setup.readBufferSize = readSize;
            const std::string file =
                planarEps(c.style, width, height, c.planes, c.unit, planarData(rows, c.planes, c.unit)) +
                "showpage\r\n";
            const LoadRun run = loadBytes(file, setup);
            EXPECT_EQ(run.result, ResultSuccess) << "read size " << readSize;
            EXPECT_EQ(run.log.rows, twin.log.rows) << "read size " << readSize;
            EXPECT_EQ(run.log.flags, twin.log.flags) << "read size " << readSize;
            EXPECT_EQ(run.info.bitsPerPixel, twin.info.bitsPerPixel) << "read size " << readSize;
            expectNothingHeld(before, where.c_str());
        }
    }
}

TEST(PlanarColour, ReportsAReadErrorWhenAPlaneRunsOut) {
    const ByteRows rows = randomRows(6, 2, 3);
    std::string data = planarData(rows, 3, 2);
    data.resize(data.size() - 4);  // the last unit of the third plane loses its last byte and its line end
    const KernelSnapshot before;
    LoadSetup setup;
    setup.bytesPerRow = 6;
    const LoadRun run = loadBytes(planarEps(kPlainStyle, 2, 2, 3, 2, data), setup);
    EXPECT_EQ(run.result, ResultReadError);
    EXPECT_EQ(run.log.rows, ByteRows{rows[0]});
    expectNothingHeld(before);
}

#if !defined(_WIN32)
// pnmtops writes separate planes with its own readstring, lower-case digits and LF line ends, and its
// image call over several lines, which the statement scanner does not join (such a file is not
// recognised). With the call's lines joined into one, its file must give the PPM's own pixels.
TEST(PlanarColour, LoadsWhatPnmtopsWritesOnceItsCallIsOnOneLine) {
    if (std::system("command -v pnmtops >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pnmtops";
    const int32_t width = 7;
    const int32_t height = 5;
    const ByteRows rows = randomRows(width * 3, height, 77);
    TempFile ppm(".ppm");
    std::string pixels = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const std::vector<uint8_t>& row : rows) pixels.append(row.begin(), row.end());
    writeFileBytes(ppm.path(), pixels);
    TempFile written;
    const std::string command = "pnmtops -nocenter -noturn " + ppm.path() + " >" + written.path() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string text = readFileBytes(written.path());
    ASSERT_EQ(identifyBytes(text).result, ResultNotRecognized) << "the call over several lines";
    const size_t callStart = text.find("\n7 5 8\n");
    const size_t callEnd = text.find("\ncolorimage\n");
    ASSERT_NE(callStart, std::string::npos);
    ASSERT_NE(callEnd, std::string::npos);
    for (size_t i = callStart + 1; i <= callEnd; ++i) {
        if (text[i] == '\n') text[i] = ' ';
    }
    const KernelSnapshot before;
    LoadSetup setup;
    setup.bytesPerRow = size_t(width * 3);
    const LoadRun run = loadBytes(text, setup);
    EXPECT_EQ(run.result, ResultSuccess);
    EXPECT_EQ(run.info.bitsPerPixel, 24);
    EXPECT_EQ(run.log.rows, rows);
    expectNothingHeld(before);
}
#endif

// Data the loader would decode into wrong pixels: refused with -9 before the bitmap is touched, while the
// identification answers as it does for any image call.
TEST(ImageData, RefusesDataThatAreNotPlainHexDigits) {
    const std::string two = callOperands(2, 2, 8);
    const std::string data = "00112233\r\nshowpage\r\n";
    std::vector<std::pair<std::string, std::string>> cases;
    for (const char* filter : {"ASCIIHexDecode", "ASCII85Decode", "FlateDecode", "RunLengthDecode", "LZWDecode",
                               "DCTDecode", "CCITTFaxDecode"}) {
        cases.push_back({filter, epsWithLines({two + "{currentfile /" + filter + " filter} image"}) + data});
    }
    cases.push_back({"a filter inside an executed procedure",
                     epsWithLines({"{ " + two + "currentfile /ASCIIHexDecode filter image } exec"}) + data});
    cases.push_back({"a chain of filters",
                     epsWithLines({two + "{currentfile /ASCII85Decode filter /FlateDecode filter} image"}) + data});
    // A literal name inside a definition would leave that definition open, so the filter's name is made
    // from a string here: the call reaches it through two definitions.
    cases.push_back({"a filter in a definition the call reaches",
                     epsWithLines({"/lzw (LZWDecode) cvn def", "/source {currentfile lzw filter} def",
                                   "/picstr 2 string def", two + "{source picstr readhexstring pop} image"}) +
                         data});
    cases.push_back({"the binary readstring",
                     epsWithLines({"/picstr 2 string def", two + "{currentfile picstr readstring pop} image"}) + data});
    // The file itself as the data source: its samples are binary bytes.
    cases.push_back({"the file itself", epsWithLines({two + "currentfile image"}) + data});
    cases.push_back({"the file itself, for interleaved colour",
                     epsWithLines({callOperands(2, 1, 8) + "currentfile false 3 colorimage"}) + data});
    cases.push_back(
        {"a name defined as the file", epsWithLines({"/source currentfile def", two + "source image"}) + data});
    // Separate planes are as many as the count's word says, which must be 3 or 4.
    cases.push_back({"planes counted by another word",
                     epsWithLines({"/a 2 string def", two + "{currentfile a readhexstring pop} "
                                                            "{currentfile a readhexstring pop} "
                                                            "{currentfile a readhexstring pop} true 13 colorimage"}) +
                         data});
    const ProcedureStyle readline = {"readline", {}, "{currentfile NAME readline pop}"};
    const ProcedureStyle anything = {"a procedure of its own", {}, "{x}"};
    const ProcedureStyle twoReads = {
        "two reads", {}, "{currentfile NAME readhexstring pop currentfile NAME readhexstring pop}"};
    cases.push_back({"planes read by readline", planarEps(readline, 2, 2, 3, 2, data)});
    cases.push_back({"planes of procedures that read nothing known", planarEps(anything, 2, 2, 3, 2, data)});
    cases.push_back({"planes of two reads a call", planarEps(twoReads, 2, 2, 3, 2, data)});
    cases.push_back({"planes of 4-bit samples", planarEps(kPlainStyle, 2, 2, 3, 1, data, 4)});
    cases.push_back({"planes of different units",
                     epsWithLines({"/a 2 string def", "/b 3 string def",
                                   two + "{currentfile a readhexstring pop} {currentfile b readhexstring pop} "
                                         "{currentfile a readhexstring pop} true 3 colorimage"}) +
                         data});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const Identified identified = identifyBytes(c.second);
        EXPECT_EQ(identified.result, ResultSuccess);
        const KernelSnapshot before;
        LoadSetup setup;
        setup.bitmap.mode = 7;
        setup.bitmap.rowOrder = 2;
        const LoadRun run = loadBytes(c.second, setup);
        EXPECT_EQ(run.result, ResultBadFormat);
        EXPECT_TRUE(run.log.rows.empty());
        EXPECT_FALSE(run.bitmapSetUp);
        EXPECT_EQ(run.bitmap.mode, 7);
        expectNothingHeld(before, c.first.c_str());
    }
}

// Procedures the loader has always taken keep loading: the samples follow the call as plain digits.
TEST(ImageData, KeepsLoadingProceduresItHasAlwaysTaken) {
    const std::string two = callOperands(2, 2, 8);
    const std::string data = "00112233\r\n";
    const std::string files[] = {
        epsWithLines({two + "{x} image"}) + data,
        epsWithLines({"/picstr 2 string def", two + "{currentfile picstr readhexstring pop} image"}) + data,
        epsWithLines({"/readstring { currentfile exch readhexstring pop } bind def", "/picstr 2 string def",
                      callOperands(2, 1, 8) + "{ picstr readstring } false 3 colorimage"}) +
            "000102030405\r\n",
        epsWithLines({"/filtered false def", two + "{currentfile picstr readhexstring pop} image"}) + data,
        // Only the call's data source counts: not a comment behind the call, a string, or a definition
        // the statement names in front of the matrix.
        epsWithLines({"/picstr 2 string def", two + "{currentfile picstr readhexstring pop} image % not readstring"}) +
            data,
        epsWithLines({"/picstr 2 string def", two + "{(readstring) pop currentfile picstr readhexstring pop} image"}) +
            data,
        epsWithLines({"/w 2 (FlateDecode) cvn pop def", "/picstr 2 string def",
                      "w 2 8 [2 0 0 -2 0 2] {currentfile picstr readhexstring pop} image"}) +
            data,
    };
    for (const std::string& file : files) {
        LoadSetup setup;
        const LoadRun run = loadBytes(file, setup);
        EXPECT_EQ(run.result, ResultSuccess) << file;
        EXPECT_EQ(run.log.rows.size(), size_t(run.info.height)) << file;
    }
}

}  // namespace
