// Streaming 8-bit grey or RGB PNG output: libpng natively, the Windows Imaging Component on Windows.
#pragma once

#include <cstdio>
#include <memory>

#include "toolkit/host/image_writer.h"

// Takes over file.
std::unique_ptr<ImageWriter> createPngWriter(std::FILE* file);
