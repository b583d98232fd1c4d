// Streaming 8-bit grey or RGB PNG output over libpng.
#pragma once

#include <cstdio>
#include <memory>

#include "toolkit/host/image_writer.h"

// Takes over file.
std::unique_ptr<ImageWriter> createPngWriter(std::FILE* file);
