// Why the module would not describe or load a file, told in words a user can act on. The result codes
// say only "not recognised" or "bad format"; the host then looks at the file itself, but only at the
// 30-byte binary header, the first image directory of the TIFF preview it points at, and the statement
// with the image call that fltInfo found. The messages form a closed list (the README gives it):
//   "PostScript without a hexadecimal image this filter reads" (the letter's reading)
//   "PostScript whose image this filter cannot read without running it" (the wider reading)
//   "binary-header EPS whose TIFF preview this filter cannot read (DETAILS)"
//   "N bits per sample not supported"
//   "an image whose size does not fit 32 bits"
#pragma once

#include <cstdint>
#include <string>

#include "filter/host_records.h"
#include "toolkit/harness/filter_module.h"

// fltInfo gave result (not success) for the file at path: the message of the list that fits, or empty.
// wider: the refusal came from the wider pair (fltInfoEx).
std::string explainInfoRefusal(const std::string& path, int32_t result, bool wider = false);
// The whole message for that refusal: the explanation with the result, else the result's meaning.
std::string tellInfoRefusal(const std::string& path, int32_t result, bool wider = false);
// fltLoad gave result after fltInfo described the file as info: the message that fits, or empty.
std::string explainLoadRefusal(const FilterModule& module, const std::string& path, const FltFileInfo& info,
                               int32_t result);
// The image's size, whole rows of 32-bit words, computed in 64 bits from its width, height and bits per
// pixel; fltInfo's own 32-bit field wraps once a single row passes 32 bits of bits.
uint64_t paddedImageBytes(const FltFileInfo& info);
// False when that size does not fit the 32 bits fltInfo reports it in.
bool imageSizeFits(const FltFileInfo& info);
// The message for an image whose size does not fit.
extern const char kSizeBeyond32Bits[];
