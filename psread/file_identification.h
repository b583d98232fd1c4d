// Identification of an open file: a binary-header EPS file goes to the preview branch, a PostScript
// text file to the geometry resolver; anything else is not recognised.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "preview/eps_binary_header.h"

struct ImageDataForm;

// Format: identification reads this much before it looks at a signature: the binary header, the
// longest thing identified from the first bytes; a shorter file is of some other kind.
constexpr uint32_t kHeaderProbeSize = kBinaryHeaderSize;
// Format: the first four bytes of every PostScript file.
constexpr char kPostScriptSignature[4] = {'%', '!', 'P', 'S'};

// fltInfo's identification, from the start of the file whatever its position; 1, 0 or -1.
int32_t identifyFile(FltInfoRequest* request);
// The load's identification of a file it has already found not to begin with the binary magic: the
// same steps as fltInfo's for a PostScript text file, leaving the position on the samples, and
// dataForm saying how they reach the image call.
int32_t identifyTextFile(FltInfoRequest* request, ImageDataForm* dataForm);
