#!/usr/bin/env bash
# Builds both targets and converts the bundled sample: save it as EPS, identify the EPS, load it back,
# natively and, through wine, with the real 32-bit DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target epsfilter
done
out=build/sample
mkdir -p "$out"
native=build/native/bin/epsfilter
"$native" save samples/gradient.pgm "$out/gradient.eps"
"$native" info "$out/gradient.eps"
"$native" load "$out/gradient.eps" "$out/gradient-back.pgm"
cmp samples/gradient.pgm "$out/gradient-back.pgm" && echo "native: the loaded image equals the sample"

wine_run=cmake/wine-run.sh
"$wine_run" build/win32/bin/epsfilter.exe save samples/gradient.pgm "$out/gradient-win32.eps"
"$wine_run" build/win32/bin/epsfilter.exe info "$out/gradient-win32.eps"
"$wine_run" build/win32/bin/epsfilter.exe load "$out/gradient-win32.eps" "$out/gradient-win32-back.pgm"
cmp "$out/gradient.eps" "$out/gradient-win32.eps" && echo "win32: the same EPS bytes as native"
cmp samples/gradient.pgm "$out/gradient-win32-back.pgm" && echo "win32: the loaded image equals the sample"
for format in png tif; do
  "$wine_run" build/win32/bin/epsfilter.exe load "$out/gradient-win32.eps" "$out/gradient-win32.$format"
  "$native" save "$out/gradient-win32.$format" "$out/gradient-from-$format.eps"
  cmp "$out/gradient.eps" "$out/gradient-from-$format.eps" &&
    echo "win32 $format: saved natively, the same EPS bytes as from the sample"
done
