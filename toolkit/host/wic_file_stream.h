// A COM stream over a stdio file, through which the Windows Imaging Component reads and writes the
// host's images. Seeks that the file cannot do (a pipe, a terminal) fail, as they would on the file.
#pragma once

#include <objidl.h>

#include <cstdio>

// A new stream with one reference, or null when there is no memory. The file stays the caller's and
// must outlive the stream.
IStream* createFileIStream(std::FILE* file);
