#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan) and runs each for a fixed time, all at once, from the seed
# corpus in fuzz/seeds/TARGET, the regression cases in fuzz/regressions/TARGET and what earlier runs found.
#   run-fuzzers.sh [--seconds N] [--jobs N] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=15
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_info fuzz_load_raster fuzz_load_wide fuzz_load_preview fuzz_save fuzz_statement fuzz_decode_chain)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"
root=$PWD
bin=$root/build/fuzz/bin
work=$root/build/fuzz/corpus
logs=$root/build/fuzz/logs
mkdir -p "$logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "fuzz/seeds/$target" "fuzz/regressions/$target"
  # A crafted size may ask the kernel for up to 4 GiB at once, which a 32-bit size allows; it is granted
  # untouched, so only resident memory is held to the usual bound.
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=4200 -print_final_stats=1)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  # New finds go to the work corpus; the seeds and the regression cases in the repository (every input
  # that once broke something, named for what it broke) are run first and stay as they are.
  (cd "$logs" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "$bin/$target" "${options[@]}" "$work/$target" "$root/fuzz/seeds/$target" \
     "$root/fuzz/regressions/$target" >"$target.log" 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/${targets[$i]}.log")
    cov=$(grep -o 'cov: [0-9]*' "$logs/${targets[$i]}.log" | tail -1)
    echo "fuzz ${targets[$i]}: ok, ${runs:-?} runs, ${cov:-cov ?} in ${seconds}s"
  else
    echo "fuzz ${targets[$i]}: FAILED (see $logs/${targets[$i]}.log)"
    tail -40 "$logs/${targets[$i]}.log"
    failed=1
  fi
done
exit $failed
