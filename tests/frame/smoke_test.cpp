/*
 * Checks that a zero-byte KernelAlloc still returns a non-null block.
 */
#include <gtest/gtest.h>
#include "toolkit/kernel/kernel_toolkit.h"
TEST(Smoke, AllocZero) { void* b = KernelAlloc(0); EXPECT_NE(b, nullptr); KernelFree(b); }
