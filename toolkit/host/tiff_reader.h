// TIFF reader (libtiff natively, the Windows Imaging Component on Windows). Over libtiff, grey, palette
// and RGB strips stream a row at a time; tiles and the other colour spaces come a band of tiles or
// strips at a time, through libtiff's RGBA conversion.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/host/image_reader.h"

// Takes over file, positioned at its start; null with a message in *error when it cannot be read.
std::unique_ptr<ImageReader> openTiffReader(std::FILE* file, std::string* error);
