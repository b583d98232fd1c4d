// A COM stream over a stdio file, through which the Windows Imaging Component reads and writes the
// host's images. Seeks that the file cannot do (a pipe, a terminal) fail, as they would on the file.
#pragma once

#include <objidl.h>

#include <cstdio>

// A new stream with one reference, or null when there is no memory. The file stays the caller's and
// must outlive the stream. The codecs tell a failed write only as a failed call, so the stream keeps
// the system's reason (errno) of the first write that stored less than asked in *writeError, when given.
IStream* createFileIStream(std::FILE* file, int* writeError = nullptr);
