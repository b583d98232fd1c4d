// Streaming reader of binary (P5, P6) and plain (P2, P3) PGM and PPM files, maxval up to 65535.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/host/image_reader.h"

// Takes over file, positioned at its start; null with a message in *error when the header is unusable.
std::unique_ptr<ImageReader> openPnmReader(std::FILE* file, std::string* error);
