/* Calls into the libraries the way hosts built by other compilers make them: with the stack pointer at
 * any multiple of 4 bytes, and with the floating-point units set as such hosts set them. Plain C99. */
#ifndef ZP_TESTS_SHIFTED_CALL_H
#define ZP_TESTS_SHIFTED_CALL_H

#include <stdint.h>

/* Calls function with count word arguments, the stack pointer at the call instruction lying shift bytes
 * above a multiple of 16 (0 is what the ABIs of GCC and of 64-bit Windows keep; 4, 8 and 12 are what
 * 32-bit Windows allows). On x86-64 the shift must be 0: every argument goes in a full register. */
uintptr_t callShifted(const void* function, const uintptr_t* arguments, int32_t count, uint32_t shift);

/* Every call of the test host goes at the stack shift of the run in progress. */
extern uint32_t currentShift;
#define SHIFTED_CALL(function, ...)                                        \
    callShifted((const void*)(function), (const uintptr_t[]){__VA_ARGS__}, \
                (int32_t)(sizeof((const uintptr_t[]){__VA_ARGS__}) / sizeof(uintptr_t)), currentShift)

/* The floating-point settings of the x87 control word and of MXCSR. */
typedef struct FpControl {
    uint16_t x87;
    uint32_t mxcsr;
} FpControl;

/* How a host leaves the floating-point units: as the system started it, with invalid, zero-divide and
 * overflow unmasked (Delphi's settings), with every exception unmasked, or with the x87 rounding to 24
 * bits. Made from the settings the program started with. */
enum { kFpAsStarted, kFpDelphi, kFpAllUnmasked, kFpPrecision24, kFpModeCount };
FpControl fpControlFor(int mode, FpControl started);
const char* fpModeName(int mode);

FpControl currentFpControl(void);
/* Clears every exception flag, then loads control. */
void setFpControl(FpControl control);
/* The x87 exception flags that are raised and unmasked: a fault waiting for the next x87 instruction. */
uint16_t pendingX87Faults(void);

#endif
