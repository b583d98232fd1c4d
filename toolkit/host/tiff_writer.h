// 8-bit grey or RGB TIFF output, LZW-compressed: natively over libtiff, strips written as rows arrive;
// on Windows through the Windows Imaging Component.
#pragma once

#include <cstdio>
#include <memory>

#include "toolkit/host/image_writer.h"

// Takes over file, which must allow seeking: a TIFF's directory is written after its rows.
std::unique_ptr<ImageWriter> createTiffWriter(std::FILE* file);
