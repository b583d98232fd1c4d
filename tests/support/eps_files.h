// EPS files made in the tests: the layout the module's writer produces, PostScript text EPS with a
// hexadecimal image of any depth the loader reads, small hand-made files, and binary-header EPS
// wrapping a TIFF section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_images.h"

// The header line followed by lines, every line ending in CR LF.
std::string epsWithLines(const std::vector<std::string>& lines);

// «W H B [W 0 0 -H 0 H] {currentfile picstr readhexstring pop} OPERATOR»: the image call the tests'
// files make; operatorWords is "image", or "false 3 colorimage" and the like.
std::string imageCallLine(int32_t width, int32_t height, int32_t bits, const std::string& operatorWords = "image");

// The header line, then imageCallLine followed by the given data text as is.
std::string imageCallEps(int32_t width, int32_t height, int32_t bits, const std::string& data,
                         const std::string& operatorWords = "image");

// A PostScript text EPS of the image: header comments, the image (or colorimage) call, the rows as hex
// lines of at most lineDigits digits, "%%Trailer" and "showpage", CR LF line ends.
std::string hexEpsFile(const TestImage& image, bool lowerCaseDigits = false, int lineDigits = 120);

// The header and bounding box, /picstr, the image call of bits a sample and components (1: image;
// otherwise false N colorimage), hexLines as they are, and showpage.
std::string hexImageEps(int width, int height, int bits, int components, const std::vector<std::string>& hexLines);

// The writer's layout, built independently of the module: for comparing saves, and for files in
// exactly the layout the reader meets most.
// Lines 1 to 19 for a declared size w × h and a bounding box sw × sh, as the file spells them.
std::vector<std::string> headerLines(const std::string& w, const std::string& h, const std::string& sw,
                                     const std::string& sh);
// The lines of one row: 120 upper-case digits each, the last one shorter and possibly empty.
std::vector<std::string> rowLines(const std::vector<uint8_t>& row);
const std::vector<std::string>& trailerLines();
// Exactly what the writer makes of an 8-bit image: its 19 program lines, each row as upper-case hex
// lines of at most 120 digits (a row of a multiple of 60 bytes ends with an empty line), the trailer.
std::string writerLayoutEps(int32_t width, int32_t height, const ByteRows& rows);

// The 30-byte DOS EPS binary header, the PostScript section, then the TIFF section; with withTiff
// false the header's TIFF offset and length are 0.
std::string binaryHeaderEps(const std::string& postScript, const std::string& tiff, bool withTiff = true);
// The same with a short PostScript section lengthened by a comment of padding bytes.
std::string shortPreviewEps(const std::string& tiff, bool withTiff = true, uint32_t padding = 0);
