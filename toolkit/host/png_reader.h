// Streaming PNG reader (libpng natively, the Windows Imaging Component on Windows): palettes expanded,
// alpha stripped, 16-bit samples scaled to 8.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/host/image_reader.h"

// Takes over file, positioned at its start; null with a message in *error when it cannot be read.
std::unique_ptr<ImageReader> openPngReader(std::FILE* file, std::string* error);
