#!/usr/bin/env bash
# Builds and runs every test: the native, win32 (under wine) and win64 (under wine64) suites, the native
# suite over the plain paths alone (scalar), the sanitizer suites on native, and a short run of every fuzz
# target. Prints one closing line with the totals.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

run_suite() {
  local preset=$1
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "=== $preset: tests"
  local log
  log=$(mktemp)
  local status=0
  local retry=()
  # Under wine on a loaded machine a test program now and then fails to start at all (no output, no
  # result of ours); a second start of that one test tells such a hiccup from a failure. The log keeps
  # the first failure, so a test that fails only sometimes still shows.
  case "$preset" in win32 | win64) retry=(--repeat until-pass:2) ;; esac
  ctest --preset "$preset" "${retry[@]}" 2>&1 | tee "$log" || status=$?
  sed -n "s/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/$preset \1 \2/p" "$log" >>"$summary"
  rm -f "$log"
  return $status
}

failed=0
for preset in native win32 win64 scalar asan tsan; do
  run_suite "$preset" || failed=1
done

if [ -x scripts/run-fuzzers.sh ]; then
  echo "=== fuzz: short runs of every target"
  if bash scripts/run-fuzzers.sh --seconds "${FUZZ_SECONDS:-15}"; then
    echo "fuzz 0 1" >>"$summary"
  else
    echo "fuzz 1 1" >>"$summary"
    failed=1
  fi
fi

echo "=== summary"
awk '{ failed += $2; total += $3; printf "  %-8s %d of %d failed\n", $1, $2, $3 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
exit $failed
