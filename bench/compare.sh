#!/usr/bin/env bash
# Speed and peak memory of epsfilter against its peers and the I/O floor, in one interleaved run: each
# round runs every command once, in turn, so that a drift of the machine's speed touches all of them
# alike; the figures are the medians over the rounds. Makes its test files with our own writer.
#   bench/compare.sh [--runs N] [--size N] [--win32-size N] [--no-win32] [--no-magick]
# The I/O floor of an operation is cat of its input to the null device plus cat of a file of its
# output's size to a file. The win32 rows take wine's start-up off by subtracting, round by round, the
# same command on a 2 x 2 image, on each side.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
size=6000
win32_size=8000
win32=1
magick_runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --win32-size) win32_size=$2; shift 2 ;;
    --no-win32) win32=0; shift ;;
    --no-magick) magick_runs=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cmake --preset bench >/dev/null
cmake --build --preset bench --target epsfilter >/dev/null
ours=$PWD/build/bench/bin/epsfilter
wine_run=$PWD/cmake/wine-run.sh
if [ $win32 = 1 ]; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target epsfilter >/dev/null
  ours_win32=$PWD/build/win32/bin/epsfilter.exe
  "$wine_run" --up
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

# The test files: noise images (no run of equal bytes to flatter anyone), their EPS by our writer.
make_image() {  # make_image SIDE: $work/image-SIDE.pgm, .eps and .tif
  local side=$1
  pgmnoise -randomseed=7 "$side" "$side" >"$work/image-$side.pgm" 2>/dev/null
  "$ours" save "$work/image-$side.pgm" "$work/image-$side.eps" >/dev/null
}
make_image "$size"
pnmtotiff "$work/image-$size.pgm" >"$work/image-$size.tif" 2>/dev/null
make_image 2
if [ $win32 = 1 ] && [ "$win32_size" != "$size" ]; then make_image "$win32_size"; fi
pgm=$work/image-$size.pgm
eps=$work/image-$size.eps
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
# A vector drawing of the same size: definitions, procedures, comments, strings, long and short lines.
python3 bench/vector_eps.py "$work/vector.eps" 50000000

# The commands, each under a name; every round runs them all in this order.
names=()
declare -A command_of rounds_of
add() {  # add NAME ROUNDS COMMAND...: the command quoted once here, run by eval
  local name=$1 count=$2
  shift 2
  names+=("$name")
  rounds_of[$name]=$count
  command_of[$name]=$(printf '%q ' "$@")
}
# One device pixel per image pixel: 72 * size / (size * 1.25) dots per inch.
add ours-load "$runs" "$ours" load "$eps" "$work/back.pgm"
add gs-load "$runs" gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnmraw -r57.6 -dEPSCrop -sOutputFile="$work/gs.pnm" "$eps"
add magick-load "$magick_runs" "$magick" "$eps" "$work/magick.pgm"
add floor-load "$runs" sh -c 'cat "$1" >/dev/null && cat "$2" >"$3"' sh "$eps" "$pgm" "$work/floor.pgm"
add ours-save "$runs" "$ours" save "$pgm" "$work/ours.eps"
add pnmtops-save "$runs" sh -c 'pnmtops -nocenter -noturn "$1" >"$2" 2>/dev/null' sh "$pgm" "$work/pnmtops.eps"
add magick-save "$magick_runs" "$magick" "$pgm" "eps:$work/magick.eps"
add tiff2ps-save "$runs" sh -c 'tiff2ps -e "$1" >"$2"' sh "$work/image-$size.tif" "$work/tiff2ps.eps"
add floor-save "$runs" sh -c 'cat "$1" >/dev/null && cat "$2" >"$3"' sh "$pgm" "$eps" "$work/floor.eps"
add ours-info "$runs" "$ours" info "$work/noimage.ps"
add cat-info "$runs" sh -c 'cat "$1" >/dev/null' sh "$work/noimage.ps"
add ours-info-vector "$runs" "$ours" info "$work/vector.eps"
add cat-info-vector "$runs" sh -c 'cat "$1" >/dev/null' sh "$work/vector.eps"
if [ $win32 = 1 ]; then
  for side in "$win32_size" 2; do
    add "native-load-$side" "$runs" "$ours" load "$work/image-$side.eps" "$work/back-native-$side.pgm"
    add "win32-load-$side" "$runs" "$wine_run" "$ours_win32" load "$work/image-$side.eps" "$work/back-win32-$side.pgm"
    add "native-save-$side" "$runs" "$ours" save "$work/image-$side.pgm" "$work/native-$side.eps"
    add "win32-save-$side" "$runs" "$wine_run" "$ours_win32" save "$work/image-$side.pgm" "$work/win32-$side.eps"
  done
fi

# Wall seconds and peak resident kilobytes of each run, one line a round. Some commands fail by design
# here (info on a file without an image); only their time matters.
for round in $(seq "$runs"); do
  for name in "${names[@]}"; do
    [ "$round" -le "${rounds_of[$name]}" ] || continue
    start=$EPOCHREALTIME
    eval "/usr/bin/time -f %M -o $work/time.txt ${command_of[$name]}" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    echo "$round $name $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -1 "$work/time.txt")" \
      >>"$work/runs.txt"
  done
done

# Every output must be the image itself, or the figures mean nothing.
cmp -s "$pgm" "$work/back.pgm" || { echo "the load of $size x $size is not exact" >&2; exit 1; }
cmp -s "$eps" "$work/ours.eps" || { echo "the save of $size x $size differs from the first one" >&2; exit 1; }
if [ $win32 = 1 ]; then
  cmp -s "$work/image-$win32_size.pgm" "$work/back-win32-$win32_size.pgm" || { echo "the win32 load is not exact" >&2; exit 1; }
  cmp -s "$work/native-$win32_size.eps" "$work/win32-$win32_size.eps" || { echo "win32 and native saves differ" >&2; exit 1; }
fi

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else print a[int((NR + 1) / 2)] }'; }
seconds() { awk -v n="$1" '$2 == n { print $3 }' "$work/runs.txt" | median; }
megabytes() { awk -v n="$1" '$2 == n { printf "%.1f\n", $4 / 1024 }' "$work/runs.txt" | median; }
# The round-by-round difference of two commands' times, as a median.
net() { awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 } END { for (r in x) if (r in y) printf "%.4f\n", x[r] - y[r] }' "$work/runs.txt" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }
# The round-by-round ratio of two commands' times, as a median: a drift of the machine's speed between
# rounds moves both sides of a pair alike.
paired() { awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 } END { for (r in x) if (r in y && y[r] > 0) printf "%.4f\n", x[r] / y[r] }' "$work/runs.txt" | median | awk '{ if ($1 == "-") print; else printf "%.2f", $1 }'; }

echo
echo "$runs rounds, medians; ImageMagick $magick_runs round(s). Seconds, peak resident MB in brackets."
echo
echo "ours / floor: the median of the rounds' ratios; the win32 rows: the ratio of the median differences."
echo
echo "| operation | ours | peer | floor | ours / floor | other peers |"
echo "|---|---|---|---|---|---|"
figure() { printf '%s s (%s MB)' "$(seconds "$1")" "$(megabytes "$1")"; }
printf '| load %s x %s, 8-bit, to PGM (native) | %s | Ghostscript %s | %s | %s | ImageMagick %s |\n' "$size" "$size" \
  "$(figure ours-load)" "$(figure gs-load)" "$(seconds floor-load)" "$(paired ours-load floor-load)" \
  "$(seconds magick-load) s"
printf '| save %s x %s from PGM (native) | %s | pnmtops %s | %s | %s | ImageMagick %s s, tiff2ps %s s |\n' "$size" "$size" \
  "$(figure ours-save)" "$(figure pnmtops-save)" "$(seconds floor-save)" "$(paired ours-save floor-save)" \
  "$(seconds magick-save)" "$(seconds tiff2ps-save)"
printf '| info on a 50 MB PostScript file without an image (native) | %s | — | cat %s | %s | |\n' \
  "$(figure ours-info)" "$(seconds cat-info)" "$(paired ours-info cat-info)"
printf '| info on a 50 MB vector drawing (native) | %s | — | cat %s | %s | |\n' \
  "$(figure ours-info-vector)" "$(seconds cat-info-vector)" "$(paired ours-info-vector cat-info-vector)"
if [ $win32 = 1 ]; then
  for operation in load save; do
    win=$(net "win32-$operation-$win32_size" "win32-$operation-2")
    native=$(net "native-$operation-$win32_size" "native-$operation-2")
    printf '| %s %s x %s, win32 under wine, less the same %s of a 2 x 2 image | %s s | native, likewise, %s s | | %s x native | start-up: win32 %s s, native %s s |\n' \
      "$operation" "$win32_size" "$win32_size" "$operation" "$win" "$native" "$(ratio "$win" "$native")" \
      "$(seconds "win32-$operation-2")" "$(seconds "native-$operation-2")"
  done
fi
