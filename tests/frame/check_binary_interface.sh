#!/bin/sh
# Reads the built module's export and import tables and checks them against the binary interface: the
# exports declared in filter/host_records.h at their ordinals and nothing else; on Windows a PE file of
# the target's kind (PE32 for i386, PE32+ for x86-64) with every kernel service of
# kernel/kernel_ordinals.h imported from QXKRN80N.DLL by ordinal, with no names, and nothing else.
#   check_binary_interface.sh win32|win64 OBJDUMP ZPEPS80N.DLL SOURCE_DIR
#   check_binary_interface.sh native NM ZPEPS80N.DLL SOURCE_DIR
set -eu
kind=$1 tool=$2 module=$3 sources=$4
fail() { echo "FAIL: $*"; exit 1; }

# NAME_ORDINAL(name, argumentBytes, ordinal) declarations of one macro, as "ordinal name" lines.
declared() { sed -n "s/.*$1_ORDINAL(\([A-Za-z0-9_]*\), *[0-9]*, *\([0-9]*\)).*/\2 \1/p" "$sources/$2" | sort -n; }
wanted_exports=$(declared FLT_EXPORT filter/host_records.h)
wanted_ordinals=$(printf '%s\n' "$wanted_exports" | awk '{print $1}' | tr '\n' ' ')
wanted_names=$(printf '%s\n' "$wanted_exports" | awk '{print $2}' | LC_ALL=C sort | tr '\n' ' ')
wanted_imports=$(declared KERNEL_SERVICE kernel/kernel_ordinals.h | awk '{print $1}' | tr '\n' ' ')

if [ "$kind" = native ]; then
  # Weak symbols are the standard library's template instances in unoptimised builds, not entry points.
  exports=$("$tool" -D --defined-only "$module" | awk '$2 == "T" {print $3}' | LC_ALL=C sort | tr '\n' ' ')
  [ "$exports" = "$wanted_names" ] || fail "exported functions: $exports, declared $wanted_names"
  echo "exports: $exports"
  exit 0
fi

dump=$("$tool" -p "$module")
case $kind in
  win32) wanted_kind="pei-i386 010b" ;;
  win64) wanted_kind="pei-x86-64 020b" ;;
  *) fail "unknown target $kind" ;;
esac
format=$(printf '%s\n' "$dump" | sed -n 's/.*file format \([^ ]*\).*/\1/p' | head -n 1)
magic=$(printf '%s\n' "$dump" | awk '$1 == "Magic" {print $2; exit}')
[ "$format $magic" = "$wanted_kind" ] || fail "PE kind: $format $magic, wanted $wanted_kind"
echo "PE kind: $format $magic"
exports=$(printf '%s\n' "$dump" | sed -n '/Export Address Table -- Ordinal Base/,/^$/p' |
  sed -n 's/.*+base\[ *\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
[ "$exports" = "$wanted_ordinals" ] || fail "export ordinals: $exports, declared $wanted_ordinals"
names=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |  sed '1d' | awk 'NF == 3 {print $3}' | tr '\n' ' ')
[ "$names" = "$wanted_names" ] || fail "export names: $names, declared $wanted_names"
kernel=$(printf '%s\n' "$dump" | sed -n '/DLL Name: QXKRN80N.DLL/,/^$/p' | sed '1,2d')
named=$(printf '%s\n' "$kernel" | awk 'NF >= 3 && $3 != "<none>"')
[ -z "$named" ] || fail "kernel services imported by name: $named"
# An import by ordinal is an entry with its top bit set and the ordinal in its low 16 bits; objdump prints
# the entry first, in hex, at the width of the target.
ordinals=$(printf '%s\n' "$kernel" | awk 'NF >= 3 {print substr($1, length($1) - 3)}' |
  while read -r low; do printf '%d\n' "0x$low"; done | sort -n | tr '\n' ' ')
echo "kernel imports by ordinal: $ordinals"
for wanted in $wanted_imports; do
  case " $ordinals " in *" $wanted "*) ;; *) fail "kernel service $wanted not imported" ;; esac
done
for got in $ordinals; do
  case " $wanted_imports " in *" $got "*) ;; *) fail "unexpected import $got" ;; esac
done
echo "exports: $names at $exports"
