// Binary PGM (P5) and PPM (P6) output at maxval 255.
#pragma once

#include <cstdio>
#include <memory>

#include "toolkit/host/image_writer.h"

// Takes over file; channels 1 or 3 forces PGM or PPM, 0 follows the image.
std::unique_ptr<ImageWriter> createPnmWriter(std::FILE* file, int32_t channels);
