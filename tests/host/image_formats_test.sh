#!/bin/sh
# epsfilter's image formats on this target, checked with netpbm and libtiff's tools: a load to PNG,
# TIFF, PGM and PPM gives the pixels of the PGM load, and a save from each of them, and from files
# other tools wrote, gives the very EPS bytes of the save from the PGM; 16-bit files too.
#   image_formats_test.sh WORK SAMPLE.pgm RUNNER... EPSFILTER   (RUNNER: the target's emulator, or none)
set -eu
work=$1 sample=$2
shift 2
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cd "$work"
run="$*"

# Grey: the bundled sample.
$run save "$sample" ref.eps
for f in pgm ppm png tif; do $run load ref.eps "grey.$f" || fail "load to $f"; done
cmp grey.pgm "$sample" || fail "the PGM load is not the sample"
ppmtopgm grey.ppm | cmp - grey.pgm || fail "PPM pixels"
pngtopnm grey.png | cmp - grey.pgm || fail "PNG pixels"
tifftopnm grey.tif 2>/dev/null | cmp - grey.pgm || fail "TIFF pixels"
pnmtopng "$sample" > other.png
pnmtotiff -lzw "$sample" > other.tif 2>/dev/null
tiffcp -t -w 64 -l 64 other.tif tiled.tif
tiffcp -c packbits -r 7 other.tif packbits.tif
pnmtopng -interlace "$sample" > interlaced.png
for f in grey.ppm grey.png grey.tif other.png other.tif tiled.tif packbits.tif interlaced.png; do
  $run save "$f" "from-$f.eps" || fail "save from $f"
  cmp "from-$f.eps" ref.eps || fail "save from $f differs from the save from the PGM"
done
echo "grey: loads to PGM, PPM, PNG and TIFF have the sample's pixels; saves from 8 files give its EPS bytes"

# Colour: 3 x 2 RGB from a colour EPS, every output the same pixels, every save the same EPS.
printf '%s\r\n' "%!PS-Adobe-3.0 EPSF-3.0" "%%BoundingBox: 0 0 3 2" "/picstr 9 string def" \
  "3 2 8 [3 0 0 -2 0 2] {currentfile picstr readhexstring pop} false 3 colorimage" \
  FF000000FF000000FF 102030405060708090 showpage > colour.eps
printf 'P6\n3 2\n255\n\377\000\000\000\377\000\000\000\377\020\040\060\100\120\140\160\200\220' > expected.ppm
for f in ppm png tif; do $run load colour.eps "colour.$f" || fail "colour load to $f"; done
cmp colour.ppm expected.ppm || fail "colour PPM"
pngtopnm colour.png | cmp - expected.ppm || fail "colour PNG pixels"
tifftopnm colour.tif 2>/dev/null | cmp - expected.ppm || fail "colour TIFF pixels"
$run save colour.ppm colour-ref.eps
pnmtotiff expected.ppm > contiguous.tif 2>/dev/null
tiffcp -p separate contiguous.tif planar.tif
for f in colour.png colour.tif planar.tif; do
  $run save "$f" "from-$f.eps" || fail "save from $f"
  cmp "from-$f.eps" colour-ref.eps || fail "save from $f differs from the save from the PPM"
done
echo "colour: PPM, PNG and TIFF loads have the same pixels, and their saves (also from planar TIFF) the same EPS"

# 16 bits a sample: PNG and TIFF scaled to 8 bits exactly as the PNM reader scales the same samples.
pgmnoise -randomseed=3 -maxval=65535 9 7 > deep.pgm 2>/dev/null
pgmtoppm rgb:ff/80/00 deep.pgm > deep.ppm
for f in deep.pgm deep.ppm; do
  pnmtopng "$f" > "$f.png"
  pnmtotiff -truecolor "$f" > "$f.tif" 2>/dev/null
  $run save "$f" "$f.eps"
  for g in "$f.png" "$f.tif"; do
    $run save "$g" "$g.eps" || fail "save from $g"
    cmp "$g.eps" "$f.eps" || fail "save from 16-bit $g differs from the save from $f"
  done
done
echo "16 bits a sample: grey and colour PNG and TIFF save as their PGM and PPM"

# A TIFF cut short is refused with a reason, and leaves no EPS behind.
head -c 300 other.tif > cut.tif
status=0
$run save cut.tif cut.eps 2>cut.err || status=$?
[ "$status" = 1 ] || fail "save from a cut TIFF: status $status"
grep -q "cut.tif: " cut.err || fail "no message for the cut TIFF: $(cat cut.err)"
[ ! -e cut.eps ] || fail "a failed save left cut.eps"
echo "a damaged TIFF: $(tr -d '\r' < cut.err)"

# TIFF goes to a pipe through a file of the host's own, and so does PNG: both arrive whole.
$run load --format tif ref.eps - | cat > piped.tif || fail "TIFF to a pipe: status $?"
tifftopnm piped.tif 2>/dev/null | cmp - grey.pgm || fail "TIFF to a pipe"
$run load --format png ref.eps - | pngtopnm | cmp - grey.pgm || fail "PNG to a pipe"
echo "to a pipe: TIFF and PNG written"
