/*
 * Lets the module describe a file over a kernel handle and closes that handle whatever the module
 * answered.
 */
#include "toolkit/harness/file_description.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "toolkit/harness/filter_requests.h"

int32_t describeFile(const FilterModule& module, const char* fileName, FltFileInfo* info, int64_t* positionAfter) {
    if (positionAfter != nullptr) *positionAfter = -1;
    const int32_t handle = KernelOpen(fileName, kOpenBinary, kPermissionRead);
    if (handle < 0) return ResultOpenError;
    FltInfoRequest request = infoRequestFor(handle, info);
    const int32_t result = module.info(&request);
    // Seeking by 0 moves nothing and only reports the position, which is why it comes before the
    // close.
    if (positionAfter != nullptr && result == ResultSuccess) *positionAfter = KernelSeek(handle, 0, kSeekFromCurrent);
    KernelClose(handle);
    return result;
}
