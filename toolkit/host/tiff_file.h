// libtiff over a stdio file: a TIFF handle whose reads, writes and seeks go to the file, and whose
// messages go to the caller's string instead of standard error. A file opened for reading is decoded
// from a read-only view of it, so that libtiff never copies a whole encoded strip into memory (a
// single-strip image would otherwise be held whole); the pages the decoder has passed are handed back
// as rows go, so that memory stays flat however large a strip is.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdio>
#include <string>

struct TiffFile {
    std::FILE* file = nullptr;
    void* view = nullptr;  // while libtiff reads: the whole file, mapped read-only
    size_t viewSize = 0;
};

// Opens file->file (positioned at its start) with libtiff's mode "r" or "w". The record and its file
// stay the caller's and must outlive the handle, as must *error, which takes libtiff's last error
// message. Null when libtiff refuses the file.
TIFF* openTiffOverFile(TiffFile* file, const char* mode, std::string* error);
// The errno of the first write to a file of openTiffOverFile's that stored less than asked, on this
// thread, since the last call; 0 for none.
int takeTiffWriteError();
// Gives back the memory of the view's pages that were read; a page read again comes back from the file.
void releaseReadPages(TiffFile* file);
