// Line output through the kernel, every count examined.
#include "epswrite/eps_lines.h"

#include "kernel/kernel_services.h"
#include "platform/system_services.h"

// Compares the kernel's stored count with the requested length; any mismatch, a negative count
// included, sets cameUpShort, which later whole writes leave set.
bool writeLine(LineOutput* output, const char* text, uint32_t length) {
    const bool whole = KernelWrite(output->handle, text, length) == int32_t(length);
    if (!whole) output->cameUpShort = true;
    return whole;
}

bool writeLineText(LineOutput* output, const char* text) { return writeLine(output, text, uint32_t(lstrlenA(text))); }
