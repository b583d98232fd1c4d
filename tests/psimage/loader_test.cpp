// Samples to the host's bitmaps, one case per kind: the depth the bitmap gets, its palette and rows; and
// the letter's files, which give the letter's indices row for row.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psimage/wide_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/test_images.h"
#include "tests/support/kernel_checks.h"

namespace {

// Palette entries as red-green-blue hex, comma-separated; only the first `shown` entries.
std::string paletteText(const WideRun& run, size_t shown) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < run.palette.size() / 4 && i < shown; ++i) {
        if (i > 0) text += ',';
        for (int k : {2, 1, 0}) {
            text += digits[run.palette[4 * i + size_t(k)] >> 4];
            text += digits[run.palette[4 * i + size_t(k)] & 15];
        }
    }
    return text;
}

// An image dictionary over hex data in the given colour space.
std::vector<std::string> dictionaryImage(const std::string& space, int width, int height, int bits,
                                         const std::string& extraKeys, const std::string& hex) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    return {space + " setcolorspace",
            "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " + std::to_string(bits) +
                " /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h + "] " + extraKeys,
            "   /DataSource currentfile /ASCIIHexDecode filter >> image", hex + ">"};
}

struct KindCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t bitsPerPixel;
    size_t paletteCount;
    std::string palette;  // the first entries
    std::string rows;
};

TEST(WiderBitmaps, EachKindAtItsDepth) {
    const KindCase cases[] = {
        {"1-bit grey", dictionaryImage("/DeviceGray", 3, 2, 1, "", "a040"), 1, 2, "000000,ffffff", "a0|40"},
        {"1-bit grey, Decode [1 0]", dictionaryImage("/DeviceGray", 3, 2, 1, "/Decode [1 0]", "a040"), 1, 2,
         "000000,ffffff", "40|a0"},
        {"2-bit grey as 4-bit", dictionaryImage("/DeviceGray", 4, 1, 2, "", "1b"), 4, 16, "000000,111111,222222",
         "05af"},
        {"4-bit grey on true levels", dictionaryImage("/DeviceGray", 3, 1, 4, "", "0f80"), 4, 16,
         "000000,111111,222222", "0f80"},
        {"4-bit grey, a Decode range off the levels: 8-bit",
         dictionaryImage("/DeviceGray", 3, 1, 4, "/Decode [0 0.5]", "0f80"), 8, 256, "000000,010101", "008044"},
        {"8-bit grey, Decode [1 0]", dictionaryImage("/DeviceGray", 3, 1, 8, "/Decode [1 0]", "007fff"), 8, 256,
         "000000,010101", "ff8000"},
        {"16-bit grey rounded to 8", dictionaryImage("/DeviceGray", 2, 2, 16, "", "0000ffff80007fff"), 8, 256, "000000",
         "00ff|807f"},
        {"4-bit RGB to 24", dictionaryImage("/DeviceRGB", 1, 1, 4, "", "f080"), 24, 0, "", "ff0088"},
        {"RGB, red inverted", dictionaryImage("/DeviceRGB", 1, 1, 8, "/Decode [1 0 0 1 0 1]", "102030"), 24, 0, "",
         "ef2030"},
        {"CMYK inverted (Adobe's JPEG habit)",
         dictionaryImage("/DeviceCMYK", 1, 1, 8, "/Decode [1 0 1 0 1 0 1 0]", "ff00ff00"), 32, 0, "", "00ff00ff"},
        {"Indexed 2-bit as 4-bit",
         dictionaryImage("[/Indexed /DeviceRGB 3 <000000 ff0000 00ff00 0000ff>]", 4, 1, 2, "", "1b"), 4, 4,
         "000000,ff0000,00ff00,0000ff", "0123"},
        {"Indexed over CMYK, converted as the host converts CMYK",
         dictionaryImage("[/Indexed /DeviceCMYK 1 <00000000 ff000000>]", 2, 1, 8, "", "0001"), 8, 2, "ffffff,00ffff",
         "0001"},
        {"Indexed samples past hival take hival", dictionaryImage("[/Indexed /DeviceGray 1 <00ff>]", 2, 1, 2, "", "c0"),
         4, 2, "000000,ffffff", "10"},
        {"imagemask, polarity true: the ones painted black",
         {"3 2 true [3 0 0 -2 0 2] currentfile /ASCIIHexDecode filter imagemask", "a040>"},
         1,
         2,
         "000000,ffffff",
         "40|a0"},
        {"planar sources of their own strings",
         {"/r <ff00> def /g <00ff> def /b <0000> def", "/DeviceRGB setcolorspace",
          "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 -1 0 1]",
          "   /MultipleDataSources true /DataSource [r g b] >> image"},
         24,
         0,
         "",
         "ff000000ff00"},
    };
    for (const KindCase& c : cases) {
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        ASSERT_EQ(run.infoResult, ResultSuccess) << c.name;
        EXPECT_EQ(run.info.bitsPerPixel, c.bitsPerPixel) << c.name;
        EXPECT_EQ(run.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(run.bitsPerPixel, c.bitsPerPixel) << c.name;
        EXPECT_EQ(run.palette.size() / 4, c.paletteCount) << c.name;
        EXPECT_EQ(paletteText(run, 4).substr(0, c.palette.size()), c.palette) << c.name;
        EXPECT_EQ(hexRows(run), c.rows) << c.name;
        EXPECT_EQ(run.rowOrder, kRowOrderTopDown) << c.name;
        expectNothingHeld(before, c.name);
    }
}

TEST(WiderBitmaps, RowFlagsAndAStoppedLoad) {
    const std::vector<std::string> lines = dictionaryImage("/DeviceGray", 1, 3, 8, "", "102030");
    const WideRun run = readWide(psFile(lines));
    EXPECT_EQ(run.rowFlags, (std::vector<int32_t>{7, 3, 11}));
    const KernelSnapshot before;
    const WideRun stopped = readWide(psFile(lines), false, 1);
    EXPECT_EQ(stopped.loadResult, 0);
    EXPECT_EQ(stopped.rows.size(), 2u);
    expectNothingHeld(before);
}

// readhexstring skips every byte that is not a digit: long runs of digits go the wide way, and a stranger
// anywhere in them (a tab, a letter past f, a '>', a byte of 0x80 and more) is passed over wherever it
// stands, also inside a digit pair.
TEST(WiderBitmaps, LongHexDataWithStrangersAnywhere) {
    const int32_t width = 300;
    const ByteRows rows = randomRows(width, 3, 11);
    static const char digits[] = "0123456789abcdef";
    const char strangers[] = {'\t', 'x', '>', char(0x80), char(0xFF), '%'};
    std::string data;
    size_t placed = 0;
    for (const std::vector<uint8_t>& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            data += digits[row[i] >> 4];
            if (i % 97 == 13) data += strangers[placed++ % sizeof strangers];
            data += digits[row[i] & 15];
            if (i % 60 == 59) data += "\r\n";
        }
        data += "\n";
    }
    const std::string file =
        psFile({"/s 300 string def", "300 3 8 [300 0 0 -3 0 3] {currentfile s readhexstring pop} image"}) + data;
    const WideRun run = readWide(file);
    ASSERT_EQ(run.loadResult, ResultSuccess);
    EXPECT_EQ(run.rows, rows);
}

// Every allocation refused in turn: the pair answers ResultNoMemory, or succeeds, with nothing held.
TEST(WiderBitmaps, EveryAllocationRefusedInTurn) {
    const FailureControlsOff off;
    const std::string bigString(70000 * 2, '7');  // read again from the file, not held
    const std::string files[] = {
        psFile({"/rstr 2 string def /gstr 2 string def /bstr 2 string def", "2 2 8 [2 0 0 -2 0 2]",
                "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}",
                "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}",
                "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}", "true 3",
                "colorimage", "!WN.M~>", "!<E.M~>", "!<<+M~>", "!<<IW~>", "!<<ga~>", "!WO3k~>"}),
        psFile({"/img <" + bigString + "> def", "/DeviceGray setcolorspace",
                "<< /ImageType 1 /Width 70000 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]",
                "   /Decode [1 0] /DataSource img >> image"}),
        psFile(dictionaryImage("[/Indexed /DeviceCMYK 1 <00000000 ff000000>]", 2, 1, 8, "", "0001")),
    };
    for (const std::string& file : files) {
        bool succeeded = false;
        for (int32_t n = 1; n < 100 && !succeeded; ++n) {
            const KernelSnapshot before;
            KernelTestFailAllocation(n);
            const WideRun run = readWide(file);
            KernelTestFailAllocation(0);
            const int32_t last = run.infoResult == ResultSuccess ? run.loadResult : run.infoResult;
            EXPECT_TRUE(last == ResultSuccess || last == ResultNoMemory) << "allocation " << n << ": " << last;
            expectNothingHeld(before);
            succeeded = last == ResultSuccess;
        }
        EXPECT_TRUE(succeeded);
    }
}

// Every file the letter reads gives its indices, row for row, through the wider pair too.
TEST(WiderBitmaps, LetterFilesGiveTheLettersIndices) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"1-bit", hexEpsFile(patternImage(9, 4, 1))},
        {"4-bit", hexEpsFile(patternImage(7, 5, 4))},
        {"8-bit, lower-case digits", hexEpsFile(patternImage(61, 5, 8), true)},
        {"24-bit", hexEpsFile(patternImage(7, 5, 24))},
        {"writer layout", writerLayoutEps(7, 5, randomRows(7, 5, 3))},
        {"an undefined string read into", imageCallEps(3, 2, 8, "007fff\r\n102030\r\n")},
        {"32-bit CMYK", imageCallEps(2, 1, 8, "00000000ff00ff00\r\n", "false 4 colorimage")},
        {"planar", epsWithLines({"/r 2 string def", "/g 2 string def", "/b 2 string def",
                                 "2 1 8 [2 0 0 -1 0 1] {currentfile r readhexstring pop} {currentfile g readhexstring "
                                 "pop} {currentfile b readhexstring pop} true 3 colorimage",
                                 "ff00", "00ff", "0000"})},
    };
    for (const auto& c : cases) {
        const WideRun letter = readWide(c.file, true);
        ASSERT_EQ(letter.loadResult, ResultSuccess) << c.name;
        const WideRun wider = readWide(c.file);
        ASSERT_EQ(wider.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(wider.info.bitsPerPixel, letter.info.bitsPerPixel) << c.name;
        EXPECT_EQ(wider.rows, letter.rows) << c.name;
    }
}

}  // namespace
