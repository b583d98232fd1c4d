#!/usr/bin/env bash
# Speed and peak memory of epsfilter against its peers, side by side in one run, medians of several runs.
# Makes its test files with our own writer. Prints one table: operation, ours, each peer, ratio.
#   bench/compare.sh [--runs N] [--sizes "2000 6000"] [--no-win32]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
sizes="2000 6000"
win32=1
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --no-win32) win32=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cmake --preset bench >/dev/null
cmake --build --preset bench --target epsfilter >/dev/null
ours=$PWD/build/bench/bin/epsfilter
if [ $win32 = 1 ]; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target epsfilter >/dev/null
  ours_win32=$PWD/build/win32/bin/epsfilter.exe
  wine_run=$PWD/cmake/wine-run.sh
  "$wine_run" --up
  trap '"$wine_run" --down' EXIT
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zpeps-bench.XXXXXX")
trap 'rm -rf "$work"; if [ $win32 = 1 ]; then "$wine_run" --down; fi' EXIT
# ImageMagick's EPS coders are disabled by Debian's policy; a private mount namespace lends them a
# permissive policy for these runs only, leaving the system's file as it is.
cat >"$work/policy.xml" <<'POLICY'
<policymap>
  <policy domain="coder" rights="read|write" pattern="{PS,PS2,PS3,EPS,EPSF,EPSI,EPT}" />
</policymap>
POLICY
cat >"$work/magick" <<'MAGICK'
#!/bin/sh
exec unshare -m sh -c 'mount --bind "$0" /etc/ImageMagick-6/policy.xml && exec /usr/bin/convert "$@"' "$POLICY" "$@"
MAGICK
chmod +x "$work/magick"
export POLICY=$work/policy.xml
magick=$work/magick

# measure NAME COMMAND...: median wall seconds and median peak resident MB over $runs runs (the peak of
# the command and its children, as GNU time reports it).
declare -A seconds megabytes
measure() {
  local name=$1
  shift
  local times=() peaks=()
  for _ in $(seq "$runs"); do
    local report
    # Some commands report failure by design here (info on a file without an image); only time matters.
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    local end=$EPOCHREALTIME
    report="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -1 "$work/time.txt")"
    times+=("${report% *}")
    peaks+=("${report#* }")
  done
  seconds[$name]=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  megabytes[$name]=$(printf '%s\n' "${peaks[@]}" | sort -g | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1024}')
}

rows=()
row() {  # row OPERATION OURS PEER...
  local operation=$1 mine=$2
  shift 2
  local line
  line=$(printf '%-34s %9ss %7sMB' "$operation" "${seconds[$mine]}" "${megabytes[$mine]}")
  for peer in "$@"; do
    local ratio
    ratio=$(awk -v p="${seconds[$peer]}" -v o="${seconds[$mine]}" 'BEGIN { if (o > 0) printf "%.1f", p / o; else print "inf" }')
    line+=$(printf ' | %s %ss %sMB (x%s)' "$peer" "${seconds[$peer]}" "${megabytes[$peer]}" "$ratio")
  done
  rows+=("$line")
}

for size in $sizes; do
  pgm=$work/image-$size.pgm
  eps=$work/image-$size.eps
  pgmnoise -randomseed=7 "$size" "$size" >"$pgm" 2>/dev/null
  pnmtotiff "$pgm" >"$work/image-$size.tif" 2>/dev/null
  "$ours" save "$pgm" "$eps" >/dev/null
  # One device pixel per image pixel: 72 * size / (size * 1.25) dots per inch.
  resolution=57.6

  measure "ours-load-$size" "$ours" load "$eps" "$work/back.pgm"
  cmp -s "$pgm" "$work/back.pgm" || { echo "load of $size x $size is not exact" >&2; exit 1; }
  measure "gs-load-$size" gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnmraw -r$resolution -dEPSCrop \
    -sOutputFile="$work/gs.pnm" "$eps"
  measure "magick-load-$size" "$magick" "$eps" "$work/magick.pgm"
  measure "cat-load-$size" sh -c "cat '$eps' >/dev/null"
  row "load ${size}x${size} to PGM" "ours-load-$size" "gs-load-$size" "magick-load-$size" "cat-load-$size"

  measure "ours-save-$size" "$ours" save "$pgm" "$work/ours.eps"
  measure "pnmtops-save-$size" sh -c "pnmtops -nocenter -noturn '$pgm' >'$work/pnmtops.eps' 2>/dev/null"
  measure "magick-save-$size" "$magick" "$pgm" "eps:$work/magick.eps"
  measure "tiff2ps-save-$size" sh -c "tiff2ps -e '$work/image-$size.tif' >'$work/tiff2ps.eps'"
  row "save ${size}x${size} from PGM" "ours-save-$size" "pnmtops-save-$size" "magick-save-$size" "tiff2ps-save-$size"

  if [ $win32 = 1 ]; then
    measure "win32-load-$size" "$wine_run" "$ours_win32" load "$eps" "$work/back-win32.pgm"
    cmp -s "$pgm" "$work/back-win32.pgm" || { echo "win32 load of $size x $size is not exact" >&2; exit 1; }
    measure "wine-start" "$wine_run" "$ours_win32" --help
    row "win32 load ${size}x${size} to PGM" "win32-load-$size" "gs-load-$size" "cat-load-$size" "wine-start"
    measure "win32-save-$size" "$wine_run" "$ours_win32" save "$pgm" "$work/ours-win32.eps"
    row "win32 save ${size}x${size} from PGM" "win32-save-$size" "pnmtops-save-$size" "wine-start"
  fi
done

# A 50 MB PostScript file that holds no image: only the statement reader and the definitions work.
python3 - "$work/noimage.ps" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"%!PS-Adobe-3.0\r\n")
    for i in range(500):
        f.write(b"/x%d %d def\r\n" % (i, i))
    line = b"/x 12 def 10 20 moveto 30 40 lineto stroke\r\n"
    f.write(line * (50 * 1000 * 1000 // len(line)))
    f.write(b"showpage\r\n")
PY
measure "ours-info" "$ours" info "$work/noimage.ps"
measure "cat-info" sh -c "cat '$work/noimage.ps' >/dev/null"
row "info on a 50 MB image-free file" "ours-info" "cat-info"

# A vector drawing of the same size: definitions, procedures, comments, strings, long and short lines.
python3 bench/vector_eps.py "$work/vector.eps" 50000000
measure "ours-info-vector" "$ours" info "$work/vector.eps"
measure "cat-info-vector" sh -c "cat '$work/vector.eps' >/dev/null"
row "info on a 50 MB vector drawing" "ours-info-vector" "cat-info-vector"

echo
echo "operation                              ours      peak | peer, its time and peak (its time / ours)"
printf '%s\n' "${rows[@]}"
