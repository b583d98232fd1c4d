// PDF content inside PostScript, in the shape Ghostscript's ps2write writes it: a prolog defining PDF's
// operators, the page object, its content stream (as it is, or through filters), inline images.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psimage/wide_run.h"
#include "tests/support/kernel_checks.h"

namespace {

std::string hexOf(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// The page with its content: stored as it is, or as hex through /ASCIIHexDecode.
std::vector<std::string> pdfPage(const std::string& content, bool filtered = false, int lengthAdjust = 0) {
    const std::string stored = filtered ? hexOf(content) : content;
    std::vector<std::string> lines = {
        "/obj {pop pop} bind def /endobj {} bind def /stream {} bind def /endstream {} bind def",
        "/BI {mark} bind def /ID {cleartomark} bind def /EI {} bind def /Do {pop} bind def",
        "1 0 obj",
        "<<>>endobj",
        "4 0 obj",
        "<</Type/Page/MediaBox [0 0 2 2]",
        "/Parent 3 0 R",
        "/Contents 5 0 R",
        ">>",
        "endobj",
        "5 0 obj",
        std::string("<<") + (filtered ? "/Filter/ASCIIHexDecode" : "") + "/Length " +
            std::to_string(int(stored.size()) + lengthAdjust) + ">>stream",
    };
    lines.push_back(stored);
    lines.push_back("endstream");
    lines.push_back("endobj");
    return lines;
}

// The page painting image object 6 through its resources; the object before or after the content.
std::vector<std::string> pageWithImageObject(bool objectFirst, const std::string& subtype = "/Image") {
    const std::string data = "ff000000ff000000ff0a141e>";
    const std::vector<std::string> object = {
        "6 0 obj",
        "<</Type/XObject/Subtype" + subtype + "/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8",
        "/Filter/ASCIIHexDecode/Length " + std::to_string(data.size()) + ">>stream",
        data,
        "endstream",
        "endobj"};
    const std::string content = "q 2 0 0 2 0 0 cm /Im1 Do Q\n";
    std::vector<std::string> lines = {
        "/obj {pop pop} bind def /endobj {} bind def /stream {} bind def /endstream {} bind def",
        "/BI {mark} bind def /ID {cleartomark} bind def /EI {} bind def /Do {pop} bind def", "4 0 obj",
        "<</Type/Page/Resources<</XObject<</Im1 6 0 R>>>>/Contents 5 0 R>>", "endobj"};
    if (objectFirst) lines.insert(lines.end(), object.begin(), object.end());
    lines.push_back("5 0 obj");
    lines.push_back("<</Length " + std::to_string(content.size()) + ">>stream");
    lines.push_back(content);
    lines.push_back("endstream");
    lines.push_back("endobj");
    if (!objectFirst) lines.insert(lines.end(), object.begin(), object.end());
    return lines;
}

const char kRgbImage[] = "BI\n/CS/RGB\n/W 2\n/H 2\n/BPC 8\n/F/AHx\nID\nff000000ff000000ff0a141e>\nEI";
const char kRgbRows[] = "ff000000ff00|0000ff0a141e";

TEST(PdfContent, InlineImagesLoadExactly) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string compression;
        std::string rows;
        int32_t rowOrder;
    } cases[] = {
        {"an inline image in content stored as it is",
         pdfPage(std::string("q 20 0 0 20 0 0 cm\n") + kRgbImage + " Q\n"), "ASCIIHex", kRgbRows, kRowOrderTopDown},
        {"content through a filter", pdfPage(std::string("q 20 0 0 20 0 0 cm\n") + kRgbImage + " Q\n", true),
         "ASCIIHex", kRgbRows, kRowOrderTopDown},
        {"a mask first, then the image",
         pdfPage(std::string("BI /IM true /W 3 /H 1 /F /AHx ID a0> EI\n") + kRgbImage + "\n"), "ASCIIHex", kRgbRows,
         kRowOrderTopDown},
        {"a mask without filters first, in filtered content",
         pdfPage(std::string("BI /IM true /W 8 /H 2 ID \x81\x42 EI\n") + kRgbImage + "\n", true), "ASCIIHex", kRgbRows,
         kRowOrderTopDown},
        {"Indexed with a hex lookup, /D inverting the grey of another",
         pdfPage("BI /CS [/I /RGB 1 <ff00000000ff>] /W 2 /H 1 /BPC 8 /F [/AHx] ID 0100> EI\n"), "ASCIIHex", "0100",
         kRowOrderTopDown},
        {"grey with /D [1 0], samples without filters", pdfPage("BI /CS /G /W 2 /H 1 /BPC 8 /D [1 0] ID \x10\xf0 EI\n"),
         "None", "ef0f", kRowOrderTopDown},
        {"a long page: text and seventy filtered masks before the image",
         [] {
             std::string page;
             for (int i = 0; i < 20000; ++i) page += "BT (Hello) Tj [1 (a) 2] TJ ET 1 0 0 1 0 0 cm\n";
             for (int i = 0; i < 70; ++i) page += "BI /IM true /W 3 /H 1 /F /AHx ID a0> EI\n";
             return pdfPage(page + kRgbImage + "\n");
         }(),
         "ASCIIHex", kRgbRows, kRowOrderTopDown},
        {"an image object met before the content", pageWithImageObject(true), "ASCIIHex", kRgbRows, kRowOrderTopDown},
        {"an image object after the content", pageWithImageObject(false), "ASCIIHex", kRgbRows, kRowOrderTopDown},
        {"a flipped cm: rows bottom first", pdfPage(std::string("q 2 0 0 -2 0 2 cm\n") + kRgbImage + " Q\n"),
         "ASCIIHex", kRgbRows, kRowOrderBottomUp},
    };
    for (const auto& c : cases) {
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        ASSERT_EQ(run.infoResult, ResultSuccess) << c.name;
        EXPECT_EQ(std::string(run.info.compression), c.compression) << c.name;
        EXPECT_EQ(run.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(hexRows(run), c.rows) << c.name;
        EXPECT_EQ(run.rowOrder, c.rowOrder) << c.name;
        expectNothingHeld(before, c.name);
    }
}

TEST(PdfContent, DamagedAndHostileContent) {
    const DamagedCase cases[] = {
        {"an object painted that the page's resources do not name",
         pdfPage(std::string("/Im1 Do\n") + kRgbImage + "\n"), ResultBadFormat, 0, 0},
        {"a form object painted first", pageWithImageObject(true, "/Form"), ResultBadFormat, 0, 0},
        {"a mask whose EI is missing", pdfPage(std::string("BI /IM true /W 3 /H 1 /F /AHx ID a0> \n") + kRgbImage),
         ResultBadFormat, 0, 0},
        {"an EI early: the data end before the image",
         pdfPage("BI /CS /RGB /W 2 /H 2 /BPC 8 /F /AHx ID ff000000ff00> EI\n"), ResultSuccess, ResultReadError, 1},
        {"a page without an image", pdfPage("0 0 1 1 re f\n"), ResultBadFormat, 0, 0},
        {"a colour space named in the resources", pdfPage("BI /CS /CS0 /W 2 /H 1 /BPC 8 ID \x10\xf0 EI\n"),
         ResultBadFormat, 0, 0},
        {"a huge declared size", pdfPage("BI /CS /G /W 1000000 /H 1000000 /BPC 8 /F /AHx ID 00> EI\n"), ResultSuccess,
         ResultReadError, 0},
        {"a stream length that ends inside the inline dictionary",
         pdfPage(std::string(kRgbImage) + "\n", false, -int(sizeof kRgbImage) + 10), ResultBadFormat, 0, 0},
        {"filtered content whose length runs past the file's end: its filter ends it",
         pdfPage(std::string(kRgbImage) + "\n", true, 100000), ResultSuccess, ResultSuccess, 2},
        {"a keyword cut inside the inline dictionary", pdfPage("BI /CS /G /W"), ResultBadFormat, 0, 0},
    };
    for (const DamagedCase& c : cases) expectDamagedCase(c);
}

}  // namespace
