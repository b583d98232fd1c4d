// A filter's state record in a kernel block: made value-initialised, and given back on release.
#pragma once

#include <new>

#include "kernel/kernel_services.h"

template <typename T>
T* newStageRecord() {
    void* block = KernelAlloc(sizeof(T));
    return block == nullptr ? nullptr : new (block) T();
}

template <typename T>
void deleteStageRecord(T* record) {
    record->~T();
    KernelFree(record);
}
