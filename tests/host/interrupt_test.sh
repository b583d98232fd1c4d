#!/bin/sh
# Ctrl-C under wine (SIGINT, which wine turns into a console control event) during a load: the program ends with status 130,
# the older output stays, and no temporary file is left.
# Usage: interrupt_test.sh WORKDIR [EMULATOR] PROGRAM
set -u
work=$1; shift
run="$*"
fail() { echo "FAIL: $1"; exit 1; }
rm -rf "$work" && mkdir -p "$work/out" && cd "$work" || exit 1
{ printf 'P5 4000 4000 255\n'; head -c 16000000 /dev/zero; } > big.pgm
$run save big.pgm big.eps || fail "cannot make the input"
echo older > out/o.pgm
$run load big.eps out/o.pgm &
pid=$!
until ls -A out | grep -q '^\.epsfilter-'; do kill -0 $pid 2>/dev/null || fail "the load ended before it could be interrupted"; done
kill -INT $pid
wait $pid
status=$?
[ "$status" = 130 ] || fail "status $status after Ctrl-C"
[ "$(cat out/o.pgm)" = older ] || fail "the older output changed"
[ -z "$(ls -A out | grep '^\.epsfilter-')" ] || fail "a temporary file was left: $(ls -A out)"
echo "Ctrl-C: status 130, the older output kept, nothing left"
