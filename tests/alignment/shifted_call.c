/* The shifted call and the floating-point settings, in assembly where C cannot say it. */
#include "shifted_call.h"

/* Makes calls through a function pointer at a chosen stack offset, and reads, derives and loads
   the x87 and SSE settings under which those calls run. The shared shift is read by the calling
   macro at every call, so it must be set before a run starts. On 32-bit x86 the stack is rounded
   down to 16 bytes before the shift is added, and the 32 spare bytes keep the copied arguments
   below the saved registers. A run takes the starting settings, derives its own from them, loads
   those, and compares after each call. */
uint32_t currentShift;

#if defined(__i386__)
/* cdecl: function, arguments, count, shift at 8, 12, 16 and 20 from %ebp. The arguments are copied to a
 * stack placed at the shift; the callee may be stdcall or cdecl, as %esp comes back from %ebp. */
__asm__(
    ".text\n"
    ".globl _callShifted\n"
    "_callShifted:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "  leal 0(,%ecx,4), %eax\n"
    "  subl %eax, %esp\n"
    "  subl $32, %esp\n"
    "  andl $-16, %esp\n"
    "  addl 20(%ebp), %esp\n"
    "  xorl %edx, %edx\n"
    "1:\n"
    "  cmpl %ecx, %edx\n"
    "  jae 2f\n"
    "  movl (%esi,%edx,4), %edi\n"
    "  movl %edi, (%esp,%edx,4)\n"
    "  incl %edx\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  leal -8(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");
#else
typedef uintptr_t (*Call0)(void);
typedef uintptr_t (*Call1)(uintptr_t);
typedef uintptr_t (*Call2)(uintptr_t, uintptr_t);
typedef uintptr_t (*Call3)(uintptr_t, uintptr_t, uintptr_t);
typedef uintptr_t (*Call4)(uintptr_t, uintptr_t, uintptr_t, uintptr_t);

/* The count must be 0 to 4: the last case passes four words and so reads arguments[3]. */
uintptr_t callShifted(const void* function, const uintptr_t* arguments, int32_t count, uint32_t shift) {
    (void)shift;
    switch (count) {
        case 0: return ((Call0)function)();
        case 1: return ((Call1)function)(arguments[0]);
        case 2: return ((Call2)function)(arguments[0], arguments[1]);
        case 3: return ((Call3)function)(arguments[0], arguments[1], arguments[2]);
        default: return ((Call4)function)(arguments[0], arguments[1], arguments[2], arguments[3]);
    }
}
#endif

/* A set bit masks its exception, so clearing it lets the exception trap. The SSE masks are the x87
   ones shifted left by 7, as 0x04 becomes 0x200. */
enum {
    kX87Invalid = 0x01,
    kX87ZeroDivide = 0x04,
    kX87Overflow = 0x08,
    kX87AllExceptions = 0x3F,
    kX87PrecisionBits = 0x300,
    kSseInvalid = 0x80,
    kSseZeroDivide = 0x200,
    kSseOverflow = 0x400,
    kSseAllExceptions = 0x1F80
};

/* Bits outside the chosen mode keep their starting value: from x87 0x037F and MXCSR 0x1F80,
   kFpDelphi gives 0x0372 and 0x1900. An unknown mode returns the settings unchanged. */
FpControl fpControlFor(int mode, FpControl started) {
    FpControl control = started;
    switch (mode) {
        case kFpDelphi:
            control.x87 = (uint16_t)(started.x87 & ~(kX87Invalid | kX87ZeroDivide | kX87Overflow));
            control.mxcsr = started.mxcsr & ~(uint32_t)(kSseInvalid | kSseZeroDivide | kSseOverflow);
            break;
        case kFpAllUnmasked:
            control.x87 = (uint16_t)(started.x87 & ~kX87AllExceptions);
            control.mxcsr = started.mxcsr & ~(uint32_t)kSseAllExceptions;
            break;
        /* MXCSR stays as it was, since SSE has no precision control. */
        case kFpPrecision24: control.x87 = (uint16_t)(started.x87 & ~kX87PrecisionBits); break;
        default: break;
    }
    return control;
}

const char* fpModeName(int mode) {
    switch (mode) {
        case kFpDelphi: return "invalid, zero-divide and overflow unmasked";
        case kFpAllUnmasked: return "every exception unmasked";
        case kFpPrecision24: return "x87 precision 24 bits";
        default: return "floating point as started";
    }
}

/* The non-waiting store does not trigger a pending x87 fault. */
FpControl currentFpControl(void) {
    FpControl control;
    __asm__ volatile("fnstcw %0" : "=m"(control.x87));
    __asm__ volatile("stmxcsr %0" : "=m"(control.mxcsr));
    /* The flags are state, not settings. */
    control.mxcsr &= ~(uint32_t)0x3F;
    return control;
}

void setFpControl(FpControl control) {
    /* Old flags go first, as a raised flag that the new control word unmasks would fault at the
       next waiting x87 instruction. */
    __asm__ volatile("fnclex");
    __asm__ volatile("fldcw %0" : : "m"(control.x87));
    __asm__ volatile("ldmxcsr %0" : : "m"(control.mxcsr));
}

uint16_t pendingX87Faults(void) {
    uint16_t status, control;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    __asm__ volatile("fnstcw %0" : "=m"(control));
    /* A raised flag counts where its mask bit is clear: status 0x04 gives 0x04 under control
       0x0372, but 0 under 0x037F. */
    return (uint16_t)(status & ~control & kX87AllExceptions);
}
