// libtiff over a stdio file: a TIFF handle whose reads, writes and seeks go to the file, and whose
// messages go to the caller's string instead of standard error.
#pragma once

#include <tiffio.h>

#include <cstdio>
#include <string>

// Opens file (positioned at its start) with libtiff's mode "r" or "w". The file stays the caller's
// and must outlive the handle, as must *error, which takes libtiff's last error message. Null when
// libtiff refuses the file.
// The errno of the first write to a file of openTiffOverFile's that stored less than asked, on this
// thread, since the last call; 0 for none.
int takeTiffWriteError();
TIFF* openTiffOverFile(std::FILE* file, const char* mode, std::string* error);
