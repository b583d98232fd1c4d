// A read-only COM stream over the kernel stream, so the Windows Imaging Component reads the TIFF file
// through the kernel. WIC calls only Read, Seek and Stat on it; everything else is refused.
#pragma once

#include <objidl.h>

#include "toolkit/tiff/kernel_stream.h"

// A new stream with one reference, or null when there is no memory. The kernel stream must outlive it.
IStream* createKernelIStream(KernelStream* stream);
