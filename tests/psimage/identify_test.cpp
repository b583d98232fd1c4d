// The layouts producers write, each as a small hand-written file, read through the wider pair: what
// fltInfoEx says and the rows fltLoadEx gives; and the files it must refuse rather than guess at.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psimage/wide_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

// 3 x 2 grey: 00 7f ff / 10 20 30. 2 x 2 RGB: red, green / blue, (10, 20, 30).
const char kGreyRows[] = "007fff|102030";
const char kRgbRows[] = "ff000000ff00|0000ff0a141e";
const std::string kGreyDict = "/ImageType 1 /Width 3 /Height 2 /BitsPerComponent 8 /ImageMatrix [3 0 0 -2 0 2]";
const char kHexCall[] = "3 2 8 [3 0 0 -2 0 2] {currentfile s readhexstring pop} image";

struct LayoutCase {
    const char* name;
    std::vector<std::string> lines;
    std::string described;  // "W x H, bits, compression"
    std::string rows;
};

std::string described(const WideRun& run) {
    return std::to_string(run.info.width) + " x " + std::to_string(run.info.height) + ", " +
           std::to_string(run.info.bitsPerPixel) + ", " + run.info.compression;
}

TEST(WiderLayouts, EveryLayoutLoadsExactly) {
    const LayoutCase cases[] = {
        {"operands with a hex procedure over several lines, image alone on the last",
         {"/picstr 3 string def", "3 2", "8", "[3 0 0 -2 0 2]", "{currentfile picstr readhexstring pop}", "image",
          "007fff", "102030"},
         "3 x 2, 8, None",
         kGreyRows},
        {"the read through the file's own procedure (pnmtops)",
         {"/readstring {", "  currentfile exch readhexstring pop", "} bind def", "/picstr 3 string def",
          "3 2 8 [3 0 0 -2 0 2] { picstr readstring }", "image", "007f", "ff1020", "30"},
         "3 x 2, 8, None",
         kGreyRows},
        {"operands to a prolog procedure (pdftops level 1)",
         {"/xpdf 75 dict def xpdf begin", "/pdfIm1 {", "  /pdfImBuf1 4 index string def",
          "  { currentfile pdfImBuf1 readhexstring pop } image", "} def", "3 2 8 [3 0 0 -2 0 2] pdfIm1",
          "007fff102030"},
         "3 x 2, 8, None",
         kGreyRows},
        {"colorimage from one procedure",
         {"/s 6 string def", "2 2 8 [2 0 0 -2 0 2] {currentfile s readhexstring pop} false 3 colorimage",
          "FF000000FF00", "0000FF0A141E"},
         "2 x 2, 24, None",
         kRgbRows},
        {"planar hex procedures",
         {"/r 2 string def /g 2 string def /b 2 string def", "2 2 8 [2 0 0 -2 0 2]",
          "{currentfile r readhexstring pop} {currentfile g readhexstring pop} {currentfile b readhexstring pop}",
          "true 3 colorimage", "ff00", "00ff", "0000", "000a", "0014", "ff1e"},
         "2 x 2, 24, None",
         kRgbRows},
        {"operands with a filtered file",
         {"3 2 8 [3 0 0 -2 0 2] currentfile /ASCIIHexDecode filter image", "007fff102030>"},
         "3 x 2, 8, ASCIIHex",
         kGreyRows},
        {"operands with two filters inside an exec'd procedure (pnmtops -psfilter)",
         {"3 2 8 [3 0 0 -2 0 2]", "{ currentfile /ASCIIHexDecode filter /RunLengthDecode filter image } exec",
          "05007fff10203080>"},
         "3 x 2, 8, ASCIIHex RunLength",
         kGreyRows},
        {"12 bits a sample, rounded to 8",
         {"3 2 12 [3 0 0 -2 0 2] currentfile /ASCIIHexDecode filter image", "000800fff0 1234567890>"},
         "3 x 2, 8, ASCIIHex",
         "0080ff|124578"},
        {"an image dictionary through a prolog procedure, Decode [1 0]",
         {"/myIm {image} bind def", "/DeviceGray setcolorspace", "<< " + kGreyDict + " /Decode [1 0]",
          "/DataSource currentfile /ASCII85Decode filter >> myIm", "!.Y\"[+><~>"},
         "3 x 2, 8, ASCII85",
         "ff8000|efdfcf"},
        {"a filter made before the dictionary and named in it (tiff2ps, cairo)",
         {"/im_stream currentfile /ASCII85Decode filter def", "<< " + kGreyDict + " /DataSource im_stream >>", "image",
          "!.Y\"[+><~>"},
         "3 x 2, 8, ASCII85",
         kGreyRows},
        {"Indexed with a hex lookup, 1 bit",
         {"[/Indexed /DeviceRGB 1 <ff000000ff00>] setcolorspace",
          "<< /ImageType 1 /Width 3 /Height 2 /BitsPerComponent 1 /ImageMatrix [3 0 0 -2 0 2]",
          "   /DataSource currentfile /ASCIIHexDecode filter >> image", "a040>"},
         "3 x 2, 1, ASCIIHex",
         "a0|40"},
        {"CMYK as the letter lays it out",
         {"/DeviceCMYK setcolorspace",
          "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 -1 0 1]",
          "   /Decode [0 1 0 1 0 1 0 1] /DataSource currentfile /ASCIIHexDecode filter >> image", "00000000ff00ff00>"},
         "2 x 1, 32, ASCIIHex",
         "00000000ff00ff00"},
        {"an image mask dictionary: the painted samples black",
         {"<< /ImageType 1 /Width 3 /Height 2 /BitsPerComponent 1 /ImageMatrix [3 0 0 -2 0 2] /Decode [1 0]",
          "   /DataSource currentfile /ASCIIHexDecode filter >> imagemask", "a040>"},
         "3 x 2, 1, ASCIIHex",
         "40|a0"},
        {"samples in a string, by load",
         {"/img <007fff102030> def", "<< " + kGreyDict + " /DataSource /img load >> image"},
         "3 x 2, 8, None",
         kGreyRows},
        {"a key given twice holds its last value",
         {"/img <007fff102030> def", "<< /Height 7 " + kGreyDict + " /DataSource img >> image"},
         "3 x 2, 8, None",
         kGreyRows},
        {"samples in an ASCII85 string through a filter",
         {"/img <~\"TX&P&0NZW~> def", "<< " + kGreyDict + " /DataSource /img load /RunLengthDecode filter >> image"},
         "3 x 2, 8, RunLength",
         kGreyRows},
        {"per-row filters, planar (GIMP level 2)",
         {"/rstr 2 string def /gstr 2 string def /bstr 2 string def", "2 2 8 [2 0 0 -2 0 2]",
          "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}",
          "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}",
          "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}", "true 3", "colorimage",
          "!WN.M~>", "!<E.M~>", "!<<+M~>", "!<<IW~>", "!<<ga~>", "!WO3k~>"},
         "2 x 2, 24, ASCII85 RunLength",
         kRgbRows},
        {"definitions in a dictionary the file just made are gone at its end",
         {"/s 3 string def", "/p {currentfile s readhexstring pop} def", "5 dict begin /p {junk} def end",
          "3 2 8 [3 0 0 -2 0 2] /p load image", "007fff102030"},
         "3 x 2, 8, None",
         kGreyRows},
        {"a font made in a dictionary of its own (pdftops' pdfMakeFont)",
         {"/mk { dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall",
          "  /Encoding exch def currentdict end pop } def", "(font) findfont [] mk", "/s 3 string def", kHexCall,
          "007fff102030"},
         "3 x 2, 8, None",
         kGreyRows},
        {"names defined by a loop over an array, Decode made by astore",
         {"/names [/h /w] def", "3 2 names {exch def} forall", "0 1 3 {pop} for", "/img <007fff102030> def",
          "<< /ImageType 1 /Width w /Height h /BitsPerComponent 8 /ImageMatrix [3 0 0 -2 0 2]",
          "   /Decode 1 0 2 array astore /DataSource img >> image"},
         "3 x 2, 8, None",
         "ff8000|efdfcf"},
        {"a level 2 test the file makes before redefining colorimage (tiff2ps)",
         {"/colorimage where {pop} {", "  /colorimage {pop pop /rgbproc exch def {bwproc} image} bind def", "} ifelse",
          "/s 6 string def", "2 2 8 [2 0 0 -2 0 2] {currentfile s readhexstring pop} bind false 3 colorimage",
          "ff000000ff00", "0000ff0a141e"},
         "2 x 2, 24, None",
         kRgbRows},
    };
    for (const LayoutCase& c : cases) {
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        ASSERT_EQ(run.infoResult, ResultSuccess) << c.name;
        EXPECT_EQ(run.info.format, FormatEpsRaster) << c.name;
        EXPECT_EQ(described(run), c.described) << c.name;
        EXPECT_EQ(run.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(hexRows(run), c.rows) << c.name;
        expectNothingHeld(before, c.name);
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t infoResult;
};

// What cannot be known without running PostScript is refused; never read as something else.
TEST(WiderLayouts, RefusesWhatItCannotKnow) {
    const RefusalCase cases[] = {
        {"one stream as all three sources",
         {"/DeviceRGB setcolorspace", "/f currentfile /ASCIIHexDecode filter def",
          "<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 -1 0 1]",
          "   /MultipleDataSources true /DataSource [f f f] >> image", "000000>"},
         ResultBadFormat},
        {"a width the file computes with an operator not followed",
         {"/s 3 string def", "3 cvi 2 8 [3 0 0 -2 0 2] {currentfile s readhexstring pop} image", "00"},
         ResultBadFormat},
        {"the file read by a prolog into a string of a length not followed",
         {"/buffer 64 cvi string def", "/s 3 string def", "currentfile buffer readline pop", "3 2 8", kHexCall, "00"},
         ResultBadFormat},
        {"a data procedure that may have been redefined",
         {"/s 3 string def", "/p {currentfile s readhexstring pop} def", "currentpoint pop 0 gt {/p {q} def} if",
          "3 2 8 [3 0 0 -2 0 2] /p load image", "00"},
         ResultBadFormat},
        {"filters made for every row over one the file keeps",
         {"/s 3 string def", "/f currentfile /ASCII85Decode filter def",
          "3 2 8 [3 0 0 -2 0 2] {f /RunLengthDecode filter s readstring pop} image", "z~>"},
         ResultBadFormat},
        {"a data procedure that computes",
         {"/s 3 string def", "3 2 8 [3 0 0 -2 0 2] {currentfile s readhexstring pop dup 0 1 put} image", "00"},
         ResultBadFormat},
        {"a procedure fetched by an operator not modelled, then run",
         {"/p currentdict /q get def", "p", "/s 3 string def", kHexCall, "00"},
         ResultBadFormat},
        {"a name put into a dictionary the evaluator does not hold",
         {"/s 3 string def", "currentdict /w 3 put", "w 2 8 [3 0 0 -2 0 2] {currentfile s readhexstring pop} image",
          "00"},
         ResultBadFormat},
        {"a definition under a computed name", {"/s 3 string def", "(k) cvn 5 def", kHexCall, "00"}, ResultBadFormat},
        {"a dictionary key the evaluator cannot tell",
         {"/img <007fff102030> def", "<< " + kGreyDict + " (Height) cvn 9 /DataSource img >> image"},
         ResultBadFormat},
        {"an image type other than 1",
         {"<< /ImageType 3 /DataDict << >> /MaskDict << >> /InterleaveType 1 >> image"},
         ResultBadFormat},
        {"a colour space not modelled",
         {"[/Separation /Spot /DeviceGray {}] setcolorspace", "<< " + kGreyDict + " /DataSource currentfile >> image",
          "000000000000"},
         ResultBadFormat},
        {"a filter not modelled", {"3 2 8 [3 0 0 -2 0 2] currentfile /SubFileDecode filter image"}, ResultBadFormat},
        {"pixels drawn as vector runs: no image at all",
         {"0 0 moveto 1 0 rlineto 0 1 rlineto fill", "showpage"},
         ResultNotRecognized},
        {"a procedure calling itself without end",
         {"/a {a a} def", "a", "3 2 8 [3 0 0 -2 0 2] currentfile image"},
         ResultBadFormat},
        {"procedures nested past the limit",
         {std::string(10000, '{') + std::string(10000, '}'), "3 2 8 [3 0 0 -2 0 2] currentfile image"},
         ResultBadFormat},
        {"a string without end before the image",
         {"(never closed", "3 2 8 [3 0 0 -2 0 2] currentfile image"},
         ResultBadFormat},
        {"a side past what an image can have", {"2000000 1 8 [1 0 0 -1 0 1] currentfile image"}, ResultBadFormat},
        {"bits per sample PostScript does not have", {"1 1 3 [1 0 0 -1 0 1] currentfile image"}, ResultBadFormat},
    };
    for (const RefusalCase& c : cases) {
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        EXPECT_EQ(run.infoResult, c.infoResult) << c.name;
        expectNothingHeld(before, c.name);
    }
}

// Damaged or short data after a good call: the rows before the damage, then ResultReadError.
TEST(WiderLayouts, DataThatEndOrAreDamaged) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        size_t rowsBefore;
    } cases[] = {
        {"hex digits that end", {"/s 3 string def", kHexCall, "007fff10"}, 1},
        {"a filter's damaged data", {"3 2 8 [3 0 0 -2 0 2] currentfile /ASCIIHexDecode filter image", "007fffxx"}, 1},
        {"a string shorter than the image",
         {"/img <007fff10> def", "<< " + kGreyDict + " /DataSource img >> image"},
         1},
        {"a huge declared size over a few bytes",
         {"1048576 1048576 8 [1 0 0 -1 0 1] currentfile /ASCIIHexDecode filter image", "00>"},
         0},
    };
    for (const auto& c : cases) {
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        ASSERT_EQ(run.infoResult, ResultSuccess) << c.name;
        EXPECT_EQ(run.loadResult, ResultReadError) << c.name;
        EXPECT_EQ(run.rows.size(), c.rowsBefore) << c.name;
        expectNothingHeld(before, c.name);
    }
}

// A binary-header file: the PostScript section's image wins over the preview, and its data end with the
// section, whatever bytes the preview holds after it.
TEST(WiderLayouts, BinaryHeaderFiles) {
    const std::string tiff = uncompressedTiff(patternImage(3, 2, 8));
    const std::string whole = psFile({"/s 3 string def", kHexCall, "007fff", "102030"});
    const WideRun wins = readWide(binaryHeaderEps(whole, tiff));
    EXPECT_EQ(wins.infoResult, ResultSuccess);
    EXPECT_EQ(wins.info.format, FormatEpsRaster);
    EXPECT_EQ(wins.loadResult, ResultSuccess);
    EXPECT_EQ(hexRows(wins), kGreyRows);
    // A string longer than the image's data: the last read ends with the section, as it would end with
    // a file holding the section alone.
    const std::string longString = psFile({"/s 16 string def", kHexCall, "007fff", "102030"});
    const WideRun overlong = readWide(binaryHeaderEps(longString, "0123456789abcdef" + tiff));
    EXPECT_EQ(overlong.loadResult, ResultSuccess);
    EXPECT_EQ(hexRows(overlong), kGreyRows);
    // The preview's bytes after a cut section: hex digits among them are not read as samples.
    const std::string cut = psFile({"/s 3 string def", kHexCall, "007fff"});
    const KernelSnapshot before;
    const WideRun ends = readWide(binaryHeaderEps(cut, "102030" + tiff));
    EXPECT_EQ(ends.infoResult, ResultSuccess);
    EXPECT_EQ(ends.loadResult, ResultReadError);
    expectNothingHeld(before);
}

}  // namespace
