#!/bin/sh
# The Windows program as a user at a Unix shell runs it under wine, where its standard streams are real
# pipes and Ctrl-C (SIGINT, which wine turns into a console control event) can end it: the README's
# pipeline goes through (pipes have no identity, so they are never "the same file"), and a Ctrl-C during
# a load gives status 130, keeps the older output and leaves no temporary file.
# Usage: console_test.sh WORKDIR SAMPLE.pgm [EMULATOR] PROGRAM
set -u
work=$1; sample=$2; shift 2
run="$*"
fail() { echo "FAIL: $1"; exit 1; }
rm -rf "$work" && mkdir -p "$work/out" && cd "$work" || exit 1

cat "$sample" | $run save - - | $run load - - > back.pnm || fail "the README's pipeline failed"
cmp back.pnm "$sample" || fail "the README's pipeline did not give the sample back"
echo "pipeline: save - - | load - - gives the sample back"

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
