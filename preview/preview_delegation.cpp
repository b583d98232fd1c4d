#include "preview/preview_delegation.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

int32_t identifyPreview(FltInfoRequest*, char* headerBuffer) {
    KernelFree(headerBuffer);
    return ResultNotRecognized;
}

int32_t loadPreview(FltLoadRequest*) { return ResultBadFormat; }
