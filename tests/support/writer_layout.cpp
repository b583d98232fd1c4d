// The writer's layout, line by line.
#include "tests/support/writer_layout.h"

#include <cstdio>

std::vector<std::string> headerLines(const std::string& w, const std::string& h, const std::string& sw,
                                     const std::string& sh) {
    // dopic has to be the last line, because readhexstring takes its digits from the file right
    // after it. The matrix with the negative height places the first row at the top.
    return {
        "%!PS-Adobe-3.0 EPSF-3.0",
        "%%TemplateBox:0 0 " + w + " " + h,
        "%%BoundingBox: 0 0 " + sw + " " + sh,
        "%%PageOrigin:0 0",
        "/width " + w + " def",
        "/height " + h + " def",
        "/pixwidth " + sw + " def",
        "/pixheight " + sh + " def",
        "/picstr width string def",
        "/dopic {",
        "gsave",
        "width height 8",
        "[width 0 0 height neg 0 height]",
        "{currentfile picstr readhexstring pop}",
        "image",
        "grestore",
        "} def",
        "pixwidth pixheight scale",
        "dopic",
    };
}

std::vector<std::string> rowLines(const std::vector<uint8_t>& row) {
    std::vector<std::string> lines(1);
    for (uint8_t byte : row) {
        // Checked before a byte is added, so a line holds 60 whole bytes and a pair is never
        // split.
        if (lines.back().size() == 120) lines.emplace_back();
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        lines.back() += pair;
    }
    // A row of exactly 60 bytes gives a full line and then an empty one; 61 bytes give 120 digits
    // and 2.
    if (lines.back().size() == 120) lines.emplace_back();
    return lines;
}

const std::vector<std::string>& trailerLines() {
    static const std::vector<std::string> lines = {"%%Trailer", "showpage"};
    return lines;
}
