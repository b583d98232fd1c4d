// The text the writer must produce, built independently of the module: for comparing saves, and for
// files in exactly the layout the reader meets most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Lines 1 to 19 for a declared size w × h and a bounding box sw × sh, as the file spells them.
std::vector<std::string> headerLines(const std::string& w, const std::string& h, const std::string& sw,
                                     const std::string& sh);
// The lines of one row: 120 upper-case digits each, the last one shorter and possibly empty.
std::vector<std::string> rowLines(const std::vector<uint8_t>& row);
const std::vector<std::string>& trailerLines();
