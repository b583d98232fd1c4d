#!/usr/bin/env bash
# Regenerates tests/producers/files: EPS files from the producers below, each with the image it really
# holds and a line in files/manifest.txt. The tests read only the committed files, so neither CI nor
# scripts/install-deps.sh needs any of these producers; this script installs them itself (as root).
#   tests/producers/make_producer_files.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")"

# The producers and what they need to run here (Debian 12 packages).
packages=(
  netpbm                 # pnmtops, pnmtotiff, pngtopnm
  libtiff-tools          # tiff2ps, tiffcp
  poppler-utils          # pdftops, pdftocairo
  ghostscript            # eps2write, ps2write, and the recorder of what every file holds
  imagemagick            # convert eps: eps2: eps3: ept: ps2: ps3:
  graphicsmagick         # gm convert
  python3-pil            # Pillow's EPS writer, and the source images
  python3-matplotlib     # imshow saved as EPS
  python3-cairo          # PSSurface with EPS on, and PDFs for poppler and Ghostscript
  python3-pyx            # PyX bitmaps
  python3-reportlab      # renderPS, and PDFs
  gimp                   # file-eps-save in batch mode
  gnuplot-nox            # epscairo and postscript terminals
  mupdf-tools            # mutool convert to PostScript
  fig2dev                # xfig pictures to EPS
  epstool                # TIFF previews added to an EPS file
  libjpeg-turbo-progs    # djpeg: the IDCT choices behind a DCT file's tolerance
  util-linux             # unshare: a private policy for ImageMagick's PostScript coders
)
if [ "${1:-}" != "--no-install" ]; then
  apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${packages[@]}" >/dev/null
fi

rm -rf files.new
/usr/bin/python3 producer_set.py committed files.new
rm -rf files
mv files.new files
echo "$(grep -vc '^#' files/manifest.txt) files in tests/producers/files"
# The letter's answers on the files are pinned beside them; a file that changed needs them made again.
echo "to pin the letter's answers on them again, from the top of the tree after a native build:"
echo "  ZP_LETTER_ANSWERS_OUT=\$PWD/tests/producers/letter_answers.txt build/native/bin/producer_files_tests --gtest_filter='*Letter*'"
