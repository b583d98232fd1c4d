#!/usr/bin/env bash
# Rewrites fuzz/expected_outcomes.txt from the native build: every fuzz target's entry replayed over its
# seeds, regression cases and sample files, one line per input with what the entry did. Every preset's
# replay.TARGET test compares with this table; refresh it only when a change of outcome is intended, and
# read the diff.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native
table=fuzz/expected_outcomes.txt
next=$(mktemp)
trap 'rm -f "$next"' EXIT
{
  echo "# target input outcome; written by scripts/refresh-replay-table.sh from the native build."
  echo "# A row of target@build (win32, win64, native) holds on that build alone: a known difference,"
  echo "# kept by hand with its reason on the line above it, and kept as it is by every refresh."
} >"$next"
while read -r target inputs; do
  [ -n "$target" ] || continue
  # shellcheck disable=SC2086
  "build/native/bin/replay_$target" --write $inputs >>"$next"
done <build/native/replay_inputs.txt
# The rows of one build, each with its reason above it, from the table as it was.
[ -f "$table" ] && awk '/^#/ {note = note $0 "\n"; next} /^[^ ]*@/ {printf "%s%s\n", note, $0} {note = ""}' \
  "$table" | grep -v '^# target input outcome\|^# A row of target@build\|^# kept by hand' >>"$next" || true
mv "$next" "$table"
trap - EXIT
echo "wrote $table: $(grep -vc '^#' "$table") inputs"
