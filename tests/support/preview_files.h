// Binary-header EPS files for the preview tests, made in the test.
#pragma once

#include <cstdint>
#include <string>

// A DOS EPS binary header, a short PostScript section lengthened by padding comment bytes, and then
// tiff as the TIFF section; with withTiff false the header's tiffOffset and tiffLength are 0.
std::string binaryHeaderEps(const std::string& tiff, bool withTiff = true, uint32_t padding = 0);
// The fake companion's data for the given results and pixels (width x height bytes).
std::string fakeTiff(int32_t infoResult, int32_t loadResult, int32_t width, int32_t height,
                     const std::string& pixels);
// width x height bytes that differ from row to row and from file to file (seed).
std::string testPixels(int32_t width, int32_t height, int32_t seed);
