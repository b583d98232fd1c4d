#!/bin/sh
# Disassembles the built binaries and fails on any instruction that faults when the stack is less aligned
# than it assumes, in a function that does not realign its stack itself:
# - everywhere, a 256-bit aligned move to or from the stack (the stack is aligned to 16 bytes at most on
#   Windows, and to 16 at calls elsewhere);
# - on i686, where a caller promises only 4 bytes (32-bit Windows), any instruction that needs an aligned
#   memory operand (legacy SSE arithmetic, logic and compares, aligned and non-temporal moves, their VEX
#   moves, fxsave and fxrstor) whose address is on the stack: through %esp or %ebp, or through a register
#   set from one of them or from a stack slot such a register was stored to.
# Also fails when the 256-bit paths the module is meant to carry are missing, so that the check never
# passes on a module without them.
#   check_vector_moves.sh OBJDUMP MODULE [BINARY...]
set -eu
tool=$1
module=$2
shift 2
faults=0
for binary in "$module" "$@"; do
  if [ "$binary" = "$module" ]; then carries_wide=1; else carries_wide=0; fi
  "$tool" -d --no-show-raw-insn "$binary" | awk -v carries_wide=$carries_wide -v binary="${binary##*/}" '
    /file format pei-i386/ { i686 = 1 }
    # A function starts at its label; a split-off cold part belongs to the function it came from.
    /^[0-9a-f]+ <.*>:$/ {
      name = $2
      sub(/^</, "", name); sub(/>:$/, "", name); sub(/\.cold(\.[0-9]+)?$/, "", name)
      split("", fromStack)
      split("", stackSlots)
      next
    }
    !/^ *[0-9a-f]+:\t/ { next }
    {
      line = $0
      sub(/^ *[0-9a-f]+:\t/, "", line)
      mnemonic = line
      sub(/ .*/, "", mnemonic)
      operands = line
      if (!sub(/^[^ ]+ +/, "", operands)) operands = ""
      sub(/ *#.*/, "", operands)
    }
    /%ymm/ { wide++ }
    # An and of the stack pointer with -16 realigns the stack to 16 bytes for the whole function, with -32
    # or less to 32.
    /and +\$0x(ffffffff)?fffffff0,%[er]sp/ { realigned16[name] = 1 }
    /and +\$0x(ffffffff)?ffffff(e0|c0|80|00),%[er]sp/ { realigned16[name] = 1; realigned32[name] = 1 }
    mnemonic ~ /^vmov(dqa|dqa32|dqa64|aps|apd|ntdq|ntps|ntpd)$/ && operands ~ /%ymm/ && operands ~ /\(%[er](sp|bp)[,)]/ {
      if (!(name in first)) first[name] = $0
    }
    i686 {
      # The registers that hold a stack address: set from %esp, %ebp or another such register (by a lea
      # or a move) or from a stack slot such a register was stored to, kept through additions, until
      # anything else writes them.
      destination = operands
      sub(/.*,/, "", destination)
      source = operands
      sub(/,.*/, "", source)
      sourceBase = source
      if (match(sourceBase, /\([^,)]*/)) sourceBase = substr(sourceBase, RSTART + 1, RLENGTH - 1)
      stackSource = sourceBase ~ /^%e(sp|bp)$/ || (sourceBase in fromStack)
      memory = operands
      if (match(memory, /\([^)]*\)/)) {
        base = substr(memory, RSTART + 1, RLENGTH - 2)
        sub(/,.*/, "", base)
        onStack = base ~ /^%e(sp|bp)$/ || (base in fromStack)
        needsAlignment = 0
        if (mnemonic ~ /^(v?movap[sd]|v?movdqa(32|64)?|v?movnt(dq|dqa|ps|pd)|fxsave|fxrstor|xsave|xrstor)/) needsAlignment = 1
        # Legacy SSE with a 128-bit register and a memory operand needs 16-byte alignment, apart from
        # the moves made for unaligned data, the scalar forms and the element inserts and extracts.
        else if (mnemonic !~ /^v/ && operands ~ /%xmm/ &&
                 mnemonic !~ /^(movdqu|movup[sd]|lddqu|mov[dq]|movs[sd]|movl(ps|pd)|movh(ps|pd)|pinsr|pextr|cvt|u?comis|insertps|extractps|pmov[sz]x|movddup)/ &&
                 mnemonic !~ /^(add|sub|mul|div|min|max|sqrt|rcp|rsqrt|round|cmp[a-z]*)s[sd]$/) needsAlignment = 1
        if (needsAlignment && onStack && !(name in firstSse)) firstSse[name] = $0
      }
      if (mnemonic ~ /^movl?$/ && destination ~ /\(%e(sp|bp)\)$/) {
        if (source in fromStack) stackSlots[destination] = 1
        else delete stackSlots[destination]
      }
      if (destination ~ /^%e([a-d]x|si|di)$/ && operands ~ /,/) {
        if (mnemonic ~ /^(lea|mov)l?$/ && stackSource && (mnemonic ~ /^lea/ || source !~ /\(/)) fromStack[destination] = 1
        else if (mnemonic ~ /^movl?$/ && (source in stackSlots)) fromStack[destination] = 1
        else if (mnemonic ~ /^(add|sub)l?$/ && (destination in fromStack)) fromStack[destination] = 1
        else if (mnemonic !~ /^(cmp|test|bt)/) delete fromStack[destination]
      }
    }
    END {
      faults = 0
      for (f in first) if (!(f in realigned32)) { print "FAIL: " binary ": aligned 256-bit stack move in " f ": " first[f]; faults++ }
      for (f in firstSse) if (!(f in realigned16)) { print "FAIL: " binary ": aligned 16-byte stack operand in " f " (callers promise 4): " firstSse[f]; faults++ }
      if (carries_wide && wide == 0) { print "FAIL: " binary " holds no 256-bit code at all"; faults++ }
      if (faults == 0) printf "%s: %d 256-bit instructions; no aligned stack operand in a function left unaligned%s\n", binary, wide, i686 ? " (callers promising 4 bytes)" : ""
      exit faults > 0
    }' || faults=1
done
exit $faults
