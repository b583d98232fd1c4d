// The producers' own conventions, as small hand-written files in their shapes: ImageMagick's and
// GraphicsMagick's DisplayImage prolog with its parameter lines (level-1 hex packets, with and without
// runs, over a colour map; level-2 dictionaries), damaged and lying variants of it, and the row order
// the page gives.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psimage/wide_run.h"
#include "tests/support/kernel_checks.h"

namespace {

// The level-1 prolog, procedure for procedure in the convention's shape (the grey fallbacks left out:
// the colorimage branch is the one taken).
const std::vector<std::string> kLevelOneProlog = {
    "/DirectClassPacket {",
    "  currentfile color_packet readhexstring pop pop",
    "  compression 0 eq { /number_pixels 3 def }",
    "  { currentfile byte readhexstring pop 0 get /number_pixels exch 1 add 3 mul def } ifelse",
    "  0 3 number_pixels 1 sub { pixels exch color_packet putinterval } for",
    "  pixels 0 number_pixels getinterval",
    "} bind def",
    "/PseudoClassPacket {",
    "  currentfile byte readhexstring pop 0 get",
    "  /offset exch 3 mul def",
    "  /color_packet colormap offset 3 getinterval def",
    "  compression 0 eq { /number_pixels 3 def }",
    "  { currentfile byte readhexstring pop 0 get /number_pixels exch 1 add 3 mul def } ifelse",
    "  0 3 number_pixels 1 sub { pixels exch color_packet putinterval } for",
    "  pixels 0 number_pixels getinterval",
    "} bind def",
    "/DirectClassImage {",
    "  systemdict /colorimage known",
    "  { columns rows 8 [ columns 0 0 rows neg 0 rows ] { DirectClassPacket } false 3 colorimage }",
    "  { columns rows 8 [ columns 0 0 rows neg 0 rows ] { GrayDirectClassPacket } image } ifelse",
    "} bind def",
    "/PseudoClassImage {",
    "  currentfile buffer readline pop token pop /class exch def pop",
    "  class 0 gt {",
    "    currentfile buffer readline pop token pop /depth exch def pop",
    "    /grays columns 8 add depth sub depth mul 8 idiv string def",
    "    columns rows depth [ columns 0 0 rows neg 0 rows ] { currentfile grays readhexstring pop } image",
    "  } {",
    "    currentfile buffer readline pop token pop /colors exch def pop",
    "    /colors colors 3 mul def /colormap colors string def",
    "    currentfile colormap readhexstring pop pop",
    "    systemdict /colorimage known",
    "    { columns rows 8 [ columns 0 0 rows neg 0 rows ] { PseudoClassPacket } false 3 colorimage }",
    "    { columns rows 8 [ columns 0 0 rows neg 0 rows ] { GrayPseudoClassPacket } image } ifelse",
    "  } ifelse",
    "} bind def",
    "/DisplayImage {",
    "  gsave /buffer 512 string def /byte 1 string def /color_packet 3 string def /pixels 768 string def",
    "  currentfile buffer readline pop token pop /x exch def token pop /y exch def pop x y translate",
    "  currentfile buffer readline pop token pop /x exch def token pop /y exch def pop",
    "  currentfile buffer readline pop token pop /pointsize exch def pop x y scale",
    "  currentfile buffer readline pop token pop /columns exch def token pop /rows exch def pop",
    "  currentfile buffer readline pop token pop /class exch def pop",
    "  currentfile buffer readline pop token pop /compression exch def pop",
    "  class 0 gt { PseudoClassImage } { DirectClassImage } ifelse",
    "  grestore",
    "} bind def",
};

// The level-2 DisplayImage: the parameters, then a dictionary over the file.
const std::vector<std::string> kLevelTwoProlog = {
    "/DirectClassImage {",
    "  /DeviceRGB setcolorspace",
    "  << /ImageType 1 /Width columns /Height rows /BitsPerComponent 8 /Decode [0 1 0 1 0 1]",
    "     /ImageMatrix [columns 0 0 rows neg 0 rows]",
    "     compression 0 gt { /DataSource pixel_stream /RunLengthDecode filter }",
    "     { /DataSource pixel_stream /ASCIIHexDecode filter } ifelse >> image",
    "} bind def",
    "/PseudoClassImage {",
    "  currentfile buffer readline pop token pop /colors exch def pop",
    "  /colormap colors 3 mul string def currentfile colormap readhexstring pop pop",
    "  currentfile buffer readline pop",
    "  [ /Indexed /DeviceRGB colors 1 sub colormap ] setcolorspace",
    "  << /ImageType 1 /Width columns /Height rows /BitsPerComponent 8 /Decode [0 255]",
    "     /ImageMatrix [columns 0 0 rows neg 0 rows] /DataSource pixel_stream /ASCIIHexDecode filter >> image",
    "} bind def",
    "/DisplayImage {",
    "  gsave /buffer 512 string def /pixel_stream currentfile def",
    "  currentfile buffer readline pop token pop /x exch def token pop /y exch def pop x y translate",
    "  currentfile buffer readline pop token pop /x exch def token pop /y exch def pop x y scale",
    "  currentfile buffer readline pop token pop /columns exch def token pop /rows exch def pop",
    "  currentfile buffer readline pop token pop /class exch def pop",
    "  currentfile buffer readline pop token pop /compression exch def pop",
    "  currentfile buffer readline pop token pop /flipped exch def pop",
    "  flipped { /pixel_stream currentfile def } if",
    "  class 0 gt { PseudoClassImage } { DirectClassImage } ifelse",
    "  grestore",
    "} bind def",
};

// The prolog is taken by value, so a case adds its page to a copy and the shared constants stay as
// they are.
std::vector<std::string> withLines(std::vector<std::string> prolog, const std::vector<std::string>& page) {
    // The names DisplayImage defines, such as columns and rows, go into the dictionary opened
    // here; the end pushed last takes it off the stack again.
    prolog.push_back("userdict begin");
    // DisplayImage reads its parameters from currentfile, so the page must follow at once: the
    // first readline takes the page's first line. A line put between them would be taken for the
    // position and move every later parameter by one.
    prolog.push_back("DisplayImage");
    prolog.insert(prolog.end(), page.begin(), page.end());
    prolog.push_back("end");
    return prolog;
}

// 2 x 2 RGB: red, green / blue, (10, 20, 30).
const char kRgbRows[] = "ff000000ff00|0000ff0a141e";

// One page and what must come out of it: the compression the info names, and the pixel bytes in
// lower-case hex with a bar between rows.
struct ConventionCase {
    const char* name;
    std::vector<std::string> lines;
    // None where the image's procedure reads plain hex digits, as in the level-1 prolog; ASCIIHex
    // where the dictionary's data source is that filter, as at level 2.
    std::string compression;
    // Level-1 colour-mapped packets come out as colours, because the packet procedure looks up
    // each index itself. The level-2 Indexed image comes out as its indices, so its row is 0100
    // and not two RGB triples.
    std::string rows;
};

TEST(DisplayImage, EveryVariantLoadsExactly) {
    // After position, scale and, at level 1, point size come columns and rows, class and
    // compression. A level-1 page of class 1 then has a second class line: 0 leads to a colour
    // count and map, anything above to a depth. With compression 1 a packet ends in the number of
    // further pixels, so FF000002 is three red pixels and 0000FF01 two blue ones. In the
    // colour-mapped case 0000 0101 is one pixel of index 0 and two of index 1.
    const ConventionCase cases[] = {
        {"level 1, DirectClass, no runs",
         withLines(kLevelOneProlog, {"0 0", "2 2", "12", "2 2", "0", "0", "FF000000FF00", "0000FF0A141E"}), "None",
         kRgbRows},
        {"level 1, DirectClass, runs of colour and count",
         withLines(kLevelOneProlog, {"0 0", "3 2", "12", "3 2", "0", "1", "FF000002", "0000FF010A141E00"}), "None",
         "ff0000ff0000ff0000|0000ff0000ff0a141e"},
        {"level 1, PseudoClass, colour map and indices with runs",
         withLines(kLevelOneProlog,
                   {"0 0", "3 2", "12", "3 2", "1", "1", "0", "2", "FF0000", "0A141E", "0000 0101", "0102"}),
         "None", "ff00000a141e0a141e|0a141e0a141e0a141e"},
        {"level 1, grey as PseudoClass class 1",
         withLines(kLevelOneProlog, {"0 0", "3 1", "12", "3 1", "1", "0", "1", "8", "007FFF"}), "None", "007fff"},
        {"level 2, DirectClass over a filter",
         withLines(kLevelTwoProlog, {"0 0", "2 2", "2 2", "0", "0", "false", "FF000000FF000000FF0A141E>"}), "ASCIIHex",
         kRgbRows},
        {"level 2, PseudoClass, Indexed over the colour map read from the file",
         withLines(kLevelTwoProlog, {"0 0", "2 1", "2 1", "1", "0", "false", "2", "FF0000", "0000FF", "0100>"}),
         "ASCIIHex", "0100"},
    };
    for (const ConventionCase& c : cases) {
        // Taken anew for each case, so that anything still held is reported under the name of the
        // case that left it.
        const KernelSnapshot before;
        const WideRun run = readWide(psFile(c.lines));
        // A refused file has no info or rows to compare, so the test ends here. A failed load
        // below only marks the test, and the rows are still compared to show how far it came.
        ASSERT_EQ(run.infoResult, ResultSuccess) << c.name;
        EXPECT_EQ(std::string(run.info.compression), c.compression) << c.name;
        EXPECT_EQ(run.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(hexRows(run), c.rows) << c.name;
        expectNothingHeld(before, c.name);
    }
}

// Damage and lies: the rows before the damage and ResultReadError, or a refusal; never other pixels.
TEST(DisplayImage, DamagedAndLyingVariants) {
    // Where only the packets are damaged, a case closes with ResultSuccess, ResultReadError and
    // the number of good rows; where the file is refused, with ResultBadFormat and zeros. The
    // first case has packets for two of its nine rows, hence 2. FF000003 is four pixels for a row
    // of three, so not even the first row is whole, hence 0. The short colour map needs 12 bytes
    // for four colours and its line gives three; the 600 digits do not fit the 512-byte line
    // buffer.
    const DamagedCase cases[] = {
        {"parameter lines that say more rows than the packets hold",
         withLines(kLevelOneProlog, {"0 0", "2 9", "12", "2 9", "0", "0", "FF000000FF00", "0000FF0A141E"}),
         ResultSuccess, ResultReadError, 2},
        {"a huge declared size over a few packets",
         withLines(kLevelOneProlog, {"0 0", "1 1", "12", "1000000 1000000", "0", "0", "FF0000"}), ResultSuccess,
         ResultReadError, 0},
        {"a run that overruns its row",
         withLines(kLevelOneProlog, {"0 0", "3 2", "12", "3 2", "0", "1", "FF000003", "0000FF010A141E00"}),
         ResultSuccess, ResultReadError, 0},
        {"an index past the colour map",
         withLines(kLevelOneProlog, {"0 0", "3 1", "12", "3 1", "1", "0", "0", "1", "FF0000", "000102"}), ResultSuccess,
         ResultReadError, 0},
        {"a colour map cut short by the file's end",
         withLines(kLevelOneProlog, {"0 0", "3 1", "12", "3 1", "1", "0", "0", "4", "FF0000"}), ResultBadFormat, 0, 0},
        {"a parameter line longer than the prolog's buffer",
         withLines(kLevelOneProlog, {"0 0", std::string(600, '1'), "12", "3 1", "0", "0", "FF0000"}), ResultBadFormat,
         0, 0},
        {"a packet procedure whose shape differs (it changes the packet)",
         [] {
             std::vector<std::string> lines =
                 withLines(kLevelOneProlog, {"0 0", "1 1", "12", "1 1", "0", "0", "FF0000"});
             // Index 5 is the last line of DirectClassPacket's body, so lines added above it in
             // the prolog must move this number too. The added put sets the packet's first byte to
             // 0, which would turn the red pixel black; a reader that only recognised the rest of
             // the procedure would still give red, so the file must be refused.
             lines[5] = "  pixels 0 number_pixels getinterval dup 0 0 put";
             return lines;
         }(),
         ResultBadFormat, 0, 0},
        {"a pixels string too short for the longest run",
         [] {
             std::vector<std::string> lines =
                 withLines(kLevelOneProlog, {"0 0", "1 1", "12", "1 1", "0", "1", "FF000000"});
             for (std::string& l : lines) {
                 const size_t at = l.find("/pixels 768 string");
                 // A count byte of 255 means 256 pixels, or 768 bytes, while 300 bytes hold only
                 // 100 pixels. The one packet here is a single pixel and would fit, so the refusal
                 // has to come from the declared size and not from the data. The 18 is the length
                 // of the text replaced, and the new text is as long.
                 if (at != std::string::npos) l.replace(at, 18, "/pixels 300 string");
             }
             return lines;
         }(),
         ResultBadFormat, 0, 0},
    };
    for (const DamagedCase& c : cases) expectDamagedCase(c);
}

// Rows always come in file order; rowOrder says where the first lies on the page.
TEST(PageRowOrder, FromTheTransformationAndTheImageMatrix) {
    // Each call of the procedure fills the one-byte string s, which is a whole row of these images
    // one pixel wide and two high, so 0011 is a row of 00 and then a row of 11.
    const char kData[] = "{currentfile s readhexstring pop} image";
    // The image matrix leads from the unit square to the image's rows. With [1 0 0 -2 0 2] the
    // square's top, y = 1, gives -2 + 2 = 0, so the first row lies at the top; with [1 0 0 2 0 0]
    // row 0 is at y = 0, the bottom. A flipped page reverses either answer: under 0 2 translate 1
    // -2 scale, y = 0 lands at height 2, so the second matrix is top-down there. The order thus
    // depends on both matrices together.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        // For the two rotated pages the matrix alone would say bottom-up, so the top-down expected
        // there shows that the turn was noticed and the stored order kept.
        int32_t rowOrder;
    } cases[] = {
        {"an ordinary image matrix on an upright page",
         {"/s 1 string def", std::string("1 2 8 [1 0 0 -2 0 2] ") + kData, "0011"},
         kRowOrderTopDown},
        {"matplotlib: a flipped concat before an ordinary image matrix",
         {"/s 1 string def", "[1 0 0 -2 0 2] concat", std::string("1 2 8 [1 0 0 -2 0 2] ") + kData, "0011"},
         kRowOrderBottomUp},
        {"GIMP and gnuplot: [w 0 0 h 0 0] under a flipped scale",
         {"/s 1 string def", "0 2 translate 1 -2 scale", std::string("1 2 8 [1 0 0 2 0 0] ") + kData, "0011"},
         kRowOrderTopDown},
        {"[w 0 0 h 0 0] on an upright page",
         {"/s 1 string def", std::string("1 2 8 [1 0 0 2 0 0] ") + kData, "0011"},
         kRowOrderBottomUp},
        {"the flip undone by grestore",
         {"/s 1 string def", "gsave 1 -1 scale grestore", std::string("1 2 8 [1 0 0 -2 0 2] ") + kData, "0011"},
         kRowOrderTopDown},
        {"a quarter turn stays as stored (pnmtops landscape)",
         {"/s 1 string def", "90 rotate", std::string("1 2 8 [1 0 0 2 0 0] ") + kData, "0011"},
         kRowOrderTopDown},
        {"a turn not followed stays as stored",
         {"/s 1 string def", "30 rotate", std::string("1 2 8 [1 0 0 2 0 0] ") + kData, "0011"},
         kRowOrderTopDown},
    };
    for (const auto& c : cases) {
        const WideRun run = readWide(psFile(c.lines));
        // Stops at a failed load, since neither the order nor the rows of such a run would mean
        // anything.
        ASSERT_EQ(run.loadResult, ResultSuccess) << c.name;
        EXPECT_EQ(run.rowOrder, c.rowOrder) << c.name;
        // The same rows are expected whatever the order is, so a loader that turned a bottom-up
        // image over itself would fail here.
        EXPECT_EQ(hexRows(run), "00|11") << c.name;
    }
}

}  // namespace
