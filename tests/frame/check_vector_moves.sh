#!/bin/sh
# Disassembles the built module and fails on a 256-bit aligned move to or from the stack in a function
# that does not realign its stack to 32 bytes: such a move faults wherever the stack is aligned to less,
# as on Windows. Also fails when the 256-bit paths the build is meant to carry are missing, so that the
# check never passes on a module without them.
#   check_vector_moves.sh OBJDUMP MODULE
set -eu
tool=$1 module=$2
"$tool" -d --no-show-raw-insn "$module" | awk '
  # A function starts at its label; a split-off cold part belongs to the function it came from.
  /^[0-9a-f]+ <.*>:$/ {
    name = $2
    sub(/^</, "", name); sub(/>:$/, "", name); sub(/\.cold(\.[0-9]+)?$/, "", name)
    next
  }
  /%ymm/ { wide++ }
  # An and of the stack pointer with -32 or less realigns the stack for the whole function.
  /and +\$0x(ffffffff)?ffffff(e0|c0|80|00),%[er]sp/ { realigned[name] = 1 }
  /vmov(dqa|dqa32|dqa64|aps|apd|ntdq|ntps|ntpd) .*%ymm/ && /\(%[er](sp|bp)[,)]/ {
    if (!(name in first)) first[name] = $0
  }
  END {
    faults = 0
    for (f in first) if (!(f in realigned)) { print "FAIL: aligned 256-bit stack move in " f ": " first[f]; faults++ }
    if (wide == 0) { print "FAIL: the module holds no 256-bit code at all"; faults++ }
    if (faults == 0) printf "256-bit instructions: %d, none an aligned stack move in a function left unaligned\n", wide
    exit faults > 0
  }'
