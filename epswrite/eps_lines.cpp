// Line output through the kernel, the length taken from the zero-terminated text.
#include "epswrite/eps_lines.h"

#include "kernel/kernel_services.h"
#include "platform/system_services.h"

bool writeLineText(int32_t handle, const char* text) {
    const int32_t length = lstrlenA(text);
    return KernelWrite(handle, text, uint32_t(length)) == length;
}
