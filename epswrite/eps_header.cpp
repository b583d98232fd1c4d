// Header lines: those that carry numbers are formatted in the line buffer, the others go out as they are.
#include "epswrite/eps_header.h"

#include "epswrite/eps_lines.h"
#include "platform/system_services.h"

namespace {

// The printed size of the picture: every pixel is 1.25 by 1.25 points of PostScript's default space,
// size x 1250 / 1000 truncated toward zero. Computed in 64 bits: the product leaves the 32-bit range
// beyond +-1,717,986, and the header must still state the real size.
int64_t scaledSize(int32_t size) { return int64_t(size) * 1250 / 1000; }

// A number as the header prints it: an optional minus sign and a magnitude, so that one 32-bit
// conversion covers every scaled size (the largest magnitude, 2,684,354,560, fits 32 unsigned bits).
struct PrintedNumber {
    const char* sign;
    uint32_t magnitude;
};

// Signed decimal, as in the bounding box line.
PrintedNumber signedNumber(int64_t value) {
    if (value < 0) return {"-", uint32_t(-value)};
    return {"", uint32_t(value)};
}

// The 32-bit unsigned form of the /pixwidth and /pixheight lines for values that fit 32 signed bits,
// which keeps their text unchanged for those; a larger value is printed with its true sign and size.
PrintedNumber unsignedNumber(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return {"", uint32_t(int32_t(value))};
    return signedNumber(value);
}

// The painting program after the definitions: one row of width bytes per readhexstring, the matrix
// puts the first row on top, and the scale stretches the unit square to the bounding box.
constexpr const char* kProgramLines[] = {
    "/picstr width string def\r\n",
    "/dopic {\r\n",
    "gsave\r\n",
    "width height 8\r\n",
    "[width 0 0 height neg 0 height]\r\n",
    "{currentfile picstr readhexstring pop}\r\n",
    "image\r\n",
    "grestore\r\n",
    "} def\r\n",
    "pixwidth pixheight scale\r\n",
    "dopic\r\n",
};

void writeFormatted(LineOutput* output, char* lineBuffer, const char* format, uint32_t value) {
    wsprintfA(lineBuffer, format, value);
    writeLineText(output, lineBuffer);
}

void writeFormatted(LineOutput* output, char* lineBuffer, const char* format, PrintedNumber value) {
    wsprintfA(lineBuffer, format, value.sign, value.magnitude);
    writeLineText(output, lineBuffer);
}

}  // namespace

void writeHeader(LineOutput* output, char* lineBuffer, const FltBitmap& source, const FltBitmap& converted) {
    const uint32_t width = uint32_t(converted.width);
    const uint32_t height = uint32_t(converted.height);
    const int64_t scaledWidth = scaledSize(source.width);
    const int64_t scaledHeight = scaledSize(source.height);
    const PrintedNumber boxWidth = signedNumber(scaledWidth);
    const PrintedNumber boxHeight = signedNumber(scaledHeight);

    wsprintfA(lineBuffer, "%%%%TemplateBox:0 0 %u %u\r\n", width, height);
    writeLineText(output, lineBuffer);
    wsprintfA(lineBuffer, "%%%%BoundingBox: 0 0 %s%u %s%u\r\n", boxWidth.sign, boxWidth.magnitude, boxHeight.sign,
              boxHeight.magnitude);
    writeLineText(output, lineBuffer);
    writeLineText(output, "%%PageOrigin:0 0\r\n");
    writeFormatted(output, lineBuffer, "/width %u def\r\n", width);
    writeFormatted(output, lineBuffer, "/height %u def\r\n", height);
    writeFormatted(output, lineBuffer, "/pixwidth %s%u def\r\n", unsignedNumber(scaledWidth));
    writeFormatted(output, lineBuffer, "/pixheight %s%u def\r\n", unsignedNumber(scaledHeight));
    for (const char* text : kProgramLines) writeLineText(output, text);
}
