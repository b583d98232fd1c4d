#include "psread/geometry_resolver.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

int32_t resolveImageGeometry(FltInfoRequest*, char* statementBuffer) {
    KernelFree(statementBuffer);
    return ResultNotRecognized;
}
