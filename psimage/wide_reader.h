// The wider reading of an EPS file: the image call of a PostScript text, or of a binary-header file's
// PostScript section, found and evaluated statically and its samples decoded through the file's filters;
// a binary-header file whose PostScript image cannot be read goes to its TIFF preview as before.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

// fltInfoEx: ResultSuccess with format 16 or 63; ResultNotRecognized; ResultBadFormat for a PostScript
// image call that cannot be known without running PostScript; ResultNoMemory.
int32_t identifyWide(FltInfoRequest* request);
// fltLoadEx: the rows of what identifyWide describes.
int32_t loadWide(FltLoadRequest* request);
