// Line output through the kernel, the length taken from the zero-terminated text.
#include "epswrite/eps_lines.h"

#include "kernel/kernel_services.h"
#include "platform/system_services.h"

bool writeLineText(LineOutput* output, const char* text) {
    const int32_t length = lstrlenA(text);
    const bool whole = KernelWrite(output->handle, text, uint32_t(length)) == length;
    if (!whole) output->cameUpShort = true;
    return whole;
}
