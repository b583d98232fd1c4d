#!/usr/bin/env bash
# Speed and peak memory of the wider reading (epsfilter load, which calls fltLoadEx) on producers' main
# layouts of one large image, against Ghostscript rendering the same file at one device pixel per
# sample, and for the Flate files against the floor: zlib's own inflate of the same stream after the
# ASCII85 decode (flate_floor). Interleaved rounds, as bench/compare.sh runs them: each round runs every
# command once in turn; the figures are medians over the rounds, the ratios medians of each round's.
#   bench/reader_compare.sh [--runs N] [--size N]
# Needs netpbm, libtiff-tools, ghostscript, imagemagick, util-linux and python3-numpy (the producers
# write the files here).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
size=8000
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cmake --preset bench >/dev/null
cmake --build --preset bench --target epsfilter flate_floor >/dev/null
ours=$PWD/build/bench/bin/epsfilter
floor=$PWD/build/bench/bin/flate_floor
work=$(mktemp -d "${TMPDIR:-/tmp}/zpeps-reader-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A picture a compressor finds something in (gradients with a little noise), so that Flate has real
# work; grey and colour, every row different.
/usr/bin/python3 - "$work" "$size" <<'PY'
import sys
import numpy as np
folder, side = sys.argv[1], int(sys.argv[2])
y, x = np.mgrid[0:side, 0:side]
noise = np.random.default_rng(7).integers(0, 12, size=(side, side))
grey = ((x * 255 // side + y * 3 // 7 + noise) % 256).astype(np.uint8)
with open(folder + "/grey.pgm", "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (side, side))
    f.write(grey.tobytes())
rgb = np.stack([grey, ((y * 255 // side + noise) % 256).astype(np.uint8), ((x + y) % 256).astype(np.uint8)], axis=2)
with open(folder + "/rgb.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (side, side))
    f.write(rgb.tobytes())
PY
pn="pnmtops -nocenter -noturn -imagewidth=$((size / 100)) -imageheight=$((size / 100))"
# One strip, so that tiff2ps passes one Flate stream through.
tiffcp -c zip -r "$size" <(pnmtotiff "$work/grey.pgm" 2>/dev/null) "$work/grey-zip.tif" 2>/dev/null || {
  pnmtotiff "$work/grey.pgm" >"$work/grey.tif" 2>/dev/null
  tiffcp -c zip -r "$size" "$work/grey.tif" "$work/grey-zip.tif"
}
$pn "$work/grey.pgm" >"$work/hex-operands.eps" 2>/dev/null
$pn -psfilter -flate -ascii85 "$work/grey.pgm" >"$work/a85-flate-operands.eps" 2>/dev/null
$pn -psfilter -flate -ascii85 "$work/rgb.ppm" >"$work/a85-flate-operands-rgb.eps" 2>/dev/null
tiff2ps -e -3 "$work/grey-zip.tif" >"$work/a85-flate-dictionary.eps"
tiffcp -c lzw -r "$size" "$work/grey-zip.tif" "$work/grey-lzw.tif"
tiff2ps -e -2 "$work/grey-lzw.tif" >"$work/a85-lzw-dictionary.eps"
$pn -psfilter -rle "$work/grey.pgm" >"$work/ahx-rle-operands.eps" 2>/dev/null
# The producers' own conventions: ImageMagick's DisplayImage over Flate (a private policy lends its
# PostScript coders, which Debian's turns off), and Ghostscript's ps2write of the hex file (PDF content).
printf '<policymap><policy domain="coder" rights="read|write" pattern="{PS,EPS,EPS3}" /></policymap>\n' \
  >"$work/policy.xml"
unshare -m sh -c 'mount --bind "$0" /etc/ImageMagick-6/policy.xml && exec /usr/bin/convert "$@"' "$work/policy.xml" \
  "$work/grey.pgm" -compress Zip "eps3:$work/magick-flate-dictionary.eps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile="$work/ps2write-inline.eps" "$work/hex-operands.eps"
layouts=(hex-operands a85-flate-operands a85-flate-dictionary a85-lzw-dictionary ahx-rle-operands a85-flate-operands-rgb
  magick-flate-dictionary ps2write-inline)
declare -A floor_offset source_of
source_of[a85-flate-operands-rgb]=$work/rgb.ppm
# Where the ASCII85 text begins: after the line that makes the image.
floor_offset[a85-flate-operands]=$(grep -abo -m1 'image } exec' "$work/a85-flate-operands.eps" | cut -d: -f1)
floor_offset[a85-flate-operands]=$((floor_offset[a85-flate-operands] + 13))
floor_offset[a85-flate-operands-rgb]=$(grep -abo -m1 'colorimage } exec' "$work/a85-flate-operands-rgb.eps" | cut -d: -f1)
floor_offset[a85-flate-operands-rgb]=$((floor_offset[a85-flate-operands-rgb] + 18))
floor_offset[a85-flate-dictionary]=$(grep -abo -m1 $'^exec$' "$work/a85-flate-dictionary.eps" | cut -d: -f1)
floor_offset[a85-flate-dictionary]=$((floor_offset[a85-flate-dictionary] + 5))

# One device pixel per sample: 72 x samples / points of the bounding box, on each axis.
resolution() {
  awk -v n="$size" '/^%%BoundingBox:/ { printf "%.6fx%.6f", 72 * n / ($4 - $2), 72 * n / ($5 - $3); exit }' "$1"
}

names=()
declare -A command_of
add() {  # add NAME COMMAND...
  local name=$1
  shift
  names+=("$name")
  command_of[$name]=$(printf '%q ' "$@")
}
for layout in "${layouts[@]}"; do
  eps=$work/$layout.eps
  out=$work/$layout-ours.pnm
  add "ours-$layout" "$ours" load --format pnm "$eps" "$out"
  add "gs-$layout" gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnmraw -r"$(resolution "$eps")" \
    -sOutputFile="$work/$layout-gs.pnm" "$eps"
  if [ -n "${floor_offset[$layout]:-}" ]; then
    add "floor-$layout" "$floor" "$eps" "${floor_offset[$layout]}"
  fi
done

for round in $(seq "$runs"); do
  for name in "${names[@]}"; do
    start=$EPOCHREALTIME
    eval "/usr/bin/time -f %M -o $work/time.txt ${command_of[$name]}" >/dev/null 2>"$work/stderr.txt" || true
    end=$EPOCHREALTIME
    echo "$round $name $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -1 "$work/time.txt")" \
      >>"$work/runs.txt"
  done
done

# Every load must give the image itself, or its figures mean nothing.
exactness() {  # exactness LAYOUT: what the load gave against the source
  local layout=$1 source=${source_of[$1]:-$work/grey.pgm}
  local loaded=$work/$layout-ours.pnm
  if [ ! -s "$loaded" ]; then echo "no image"; return; fi
  /usr/bin/python3 - "$source" "$loaded" <<'PY'
import sys
def samples(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        start = at
        while not data[at:at + 1].isspace(): at += 1
        fields.append(data[start:at])
    return fields[0], int(fields[1]), int(fields[2]), data[at + 1:]
a, b = samples(sys.argv[1]), samples(sys.argv[2])
print("exact" if a == b else "DIFFERS (%s %dx%d against %s %dx%d)" % (b[0].decode(), b[1], b[2], a[0].decode(), a[1], a[2]))
PY
}

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else print a[int((NR + 1) / 2)] }'; }
seconds() { awk -v n="$1" '$2 == n { print $3 }' "$work/runs.txt" | median; }
megabytes() { awk -v n="$1" '$2 == n { printf "%.1f\n", $4 / 1024 }' "$work/runs.txt" | median; }
paired() { awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 } END { for (r in x) if (r in y && y[r] > 0) printf "%.4f\n", x[r] / y[r] }' "$work/runs.txt" | median | awk '{ if ($1 == "-") print; else printf "%.2f", $1 }'; }

echo
echo "$size x $size, $runs rounds, medians. Seconds, peak resident MB in brackets; ratios are the medians of each round's."
echo
echo "| layout | file MB | ours | Ghostscript | Ghostscript / ours | floor | ours / floor | ours gave |"
echo "|---|---|---|---|---|---|---|---|"
for layout in "${layouts[@]}"; do
  file_mb=$(awk -v b="$(stat -c %s "$work/$layout.eps")" 'BEGIN { printf "%.0f", b / 1e6 }')
  if [ -n "${floor_offset[$layout]:-}" ]; then
    floor_text="$(seconds "floor-$layout") s ($(megabytes "floor-$layout") MB)"
    floor_ratio=$(paired "ours-$layout" "floor-$layout")
  else
    floor_text="—"
    floor_ratio="—"
  fi
  printf '| %s | %s | %s s (%s MB) | %s s (%s MB) | %s | %s | %s | %s |\n' "$layout" "$file_mb" \
    "$(seconds "ours-$layout")" "$(megabytes "ours-$layout")" "$(seconds "gs-$layout")" "$(megabytes "gs-$layout")" \
    "$(paired "gs-$layout" "ours-$layout")" "$floor_text" "$floor_ratio" "$(exactness "$layout")"
done
