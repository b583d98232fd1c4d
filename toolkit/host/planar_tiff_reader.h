// Windows: TIFF files whose samples are stored in separate planes, which the Windows Imaging Component
// does not decode, read through the TIFF filter's own strip decoder (built into the host as well), so
// that such files load on every target. Strips only, as that decoder reads them.
#pragma once

#include <memory>
#include <string>

#include "toolkit/host/image_reader.h"

// A reader of path when its first image keeps its planes apart; null otherwise, with *error set only
// when it is such a file and cannot be read (empty for a file to read another way).
std::unique_ptr<ImageReader> openPlanarTiffReader(const std::string& path, std::string* error);
