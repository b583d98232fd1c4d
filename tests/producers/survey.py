#!/usr/bin/python3
"""What share of the raster EPS files real producers write the host reads, producer by producer.

    survey.py [--host build/native/bin/epsfilter] [--keep DIR] [--jobs N]

Makes a larger set than the committed one, on demand and not kept (every producer and layout of
producer_set.py over several sizes and pictures, 1 x 1 to 300 x 200), records what each file holds as
producer_set.py does, then runs `epsfilter load` (the wider pair) on each and compares the image it
writes with the recorded one (a picture the host turned upright compared in the file's row order, so
that the turn is checked against Ghostscript's own transformation). Prints per producer how many files load exact (or within a DCT file's
tolerance), how many load with other pixels (never acceptable), and how many are refused, with the
host's reason and, for the conventions the reader does not take yet, the convention."""
import argparse
import collections
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import producer_set  # noqa: E402

# Width, height and picture variant of each source set.
SIZES = [(37, 23, 0), (1, 1, 1), (61, 5, 2), (8, 97, 3), (300, 200, 4)]


def extraCases():
    """Layouts the committed set leaves out, for breadth."""
    pn = "pnmtops -nocenter -noturn"
    C, P = producer_set.Case, producer_set
    return [
        C("pnmtops-rgb-psfilter-rle.eps", "pnmtops", P.FILTERED, pn + " -psfilter -rle {src} > {out}", "rgb.ppm"),
        C("pnmtops-bilevel-psfilter.eps", "pnmtops", P.FILTERED, pn + " -psfilter {src} > {out}", "bilevel.pbm"),
        C("pnmtops-grey-turned.eps", "pnmtops", P.HEX, "pnmtops -nocenter {src} > {out}", "grey.pgm"),
        C("tiff2ps-bilevel-1.eps", "tiff2ps", P.HEX, "tiff2ps -e -1 {src} > {out}", "bilevel.tif"),
        C("tiff2ps-rgb-8-2.eps", "tiff2ps", P.DICT, "tiff2ps -e -2 -8 {src} > {out}", "rgb.tif"),
        C("pdftops-grey-level1.eps", "pdftops", P.HEX, "pdftops -eps -level1 {src} {out}", "grey.pdf"),
        C("pdftops-bilevel-level2.eps", "pdftops", P.DICT, "pdftops -eps -level2 {src} {out}", "bilevel.pdf"),
        C("pdftops-jpeg-level3.eps", "pdftops", P.DICT, "pdftops -eps -level3 {src} {out}", "rgb-jpeg.pdf"),
        C("pdftocairo-grey.eps", "pdftocairo", P.DICT, "pdftocairo -eps {src} {out}", "grey.pdf"),
        C("pdftocairo-palette.eps", "pdftocairo", P.DICT, "pdftocairo -eps {src} {out}", "palette.pdf"),
        C("pillow-bilevel.eps", "Pillow", P.HEX, P.PY + " pillow {src} {out} L", "bilevel.png"),
        C("matplotlib-palette.eps", "matplotlib", P.HEX, P.PY + " matplotlib {src} {out}", "palette.png"),
        C("cairo-grey.eps", "cairo", P.DICT, P.PY + " cairo {src} {out}", "grey.png"),
        C("pyx-grey.eps", "PyX", P.DICT, P.PY + " pyx {src} {out}", "grey.png"),
        C("pyx-cmyk.eps", "PyX", P.DICT, P.PY + " pyx {src} {out}", "cmyk.tif"),
        C("reportlab-grey.eps", "reportlab", P.DICT, P.PY + " reportlab {src} {out}", "grey.png"),
        C("fig2dev-grey.eps", "fig2dev", P.DICT, P.FIG, "grey.png"),
        C("gnuplot-epscairo-grey.eps", "gnuplot", P.DICT,
          P.GNUPLOT.replace("TERMINAL", "epscairo size 2in,1.3in").replace("WITH", "rgbimage"), "grey.png"),
        C("mutool-grey.ps", "MuPDF", P.DICT, "mutool convert -O resolution=72 -o {out} {src}", "grey.pdf"),
        C("epstool-tiff-pnmtops-grey.eps", "epstool", P.HEX,
          "pnmtops -nocenter -noturn {src} > {out}.ps && epstool --add-tiff-preview --device tiffgray {out}.ps {out}", "grey.pgm"),
        C("imagemagick-eps2-lzw-grey.eps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} -compress LZW eps2:{out}", "grey.png"),
        C("imagemagick-eps3-jpeg-rgb.eps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} -compress JPEG eps3:{out}", "rgb.png"),
        C("imagemagick-eps-palette.eps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} eps:{out}", "palette.png"),
        C("graphicsmagick-ps2-rgb.ps", "GraphicsMagick", P.DISPLAY, "gm convert {src} ps2:{out}", "rgb.png"),
        C("imagemagick-ps-rle-grey.ps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} -compress RLE ps:{out}", "grey.png"),
        C("imagemagick-eps2-jpeg-cmyk.eps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} -compress JPEG eps2:{out}",
          "cmyk.tif"),
        C("imagemagick-eps3-cmyk.eps", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} eps3:{out}", "cmyk.tif"),
        C("imagemagick-epsi-rgb.epsi", "ImageMagick", P.DISPLAY, P.MAGICK + " {src} epsi:{out}", "rgb.png"),
        C("graphicsmagick-eps-rle-rgb.eps", "GraphicsMagick", P.DISPLAY, "gm convert {src} -compress RLE eps:{out}",
          "rgb.png"),
        C("graphicsmagick-eps3-jpeg-cmyk.eps", "GraphicsMagick", P.DISPLAY,
          "gm convert {src} -compress JPEG eps3:{out}", "cmyk.tif"),
        C("ghostscript-eps2write-palette.eps", "Ghostscript", P.PDF_CONTENT,
          "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile={out} {src}", "palette.pdf"),
        C("ghostscript-ps2write-jpeg.ps", "Ghostscript", P.PDF_CONTENT,
          "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile={out} {src}", "rgb-jpeg.pdf"),
        C("ghostscript-eps2write-grey.eps", "Ghostscript", P.PDF_CONTENT,
          "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile={out} {src}", "grey.pdf"),
        C("ghostscript-ps2write-rgb.ps", "Ghostscript", P.PDF_CONTENT,
          "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile={out} {src}", "rgb-cairo.pdf"),
    ]


def readPnm(path):
    """A P4, P5 or P6 file as red, green, blue samples."""
    data = open(path, "rb").read()
    fields, at = [], 0
    want = 3 if data[:2] == b"P4" else 4
    while len(fields) < want:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    kind, width, height = fields[0], int(fields[1]), int(fields[2])
    body = data[at + 1:]
    if kind == b"P4":
        rowBytes = (width + 7) // 8
        grey = bytes(0 if body[y * rowBytes + x // 8] >> (7 - x % 8) & 1 else 255 for y in range(height) for x in range(width))
        return width, height, bytes(v for g in grey for v in (g, g, g))
    if kind == b"P5":
        return width, height, bytes(v for g in body[:width * height] for v in (g, g, g))
    return width, height, body[:width * height * 3]


def expectedColour(path):
    """The recorded image as red, green, blue; CMYK turned the way the host turns it."""
    data = open(path, "rb").read()
    if data[:2] != b"P7":
        return readPnm(path)
    header, body = data.split(b"ENDHDR\n", 1)
    words = header.split()
    width, height = int(words[words.index(b"WIDTH") + 1]), int(words[words.index(b"HEIGHT") + 1])
    out = bytearray()
    for i in range(0, width * height * 4, 4):
        c, m, y, k = body[i:i + 4]
        out += bytes(producer_set.ink(v, k) for v in (c, m, y))
    return width, height, bytes(out)


def comesBottomFirst(path):
    """Whether the file's first image has its first row at the bottom of the page, from the transformation
    and the image matrix Ghostscript records (its device space runs downwards); a quarter turn stays."""
    record = producer_set.recordFile(path)
    if record is None or "matrix" not in record.facts or "ctm" not in record.facts:
        return False
    m, ctm = producer_set.numbers(record.facts["matrix"]), producer_set.numbers(record.facts["ctm"])
    if m[1] != 0 or m[2] != 0 or ctm[2] != 0 or m[3] == 0:
        return False
    return m[3] * ctm[3] < 0


def fileOrder(image):
    """An upright image back in the file's row order."""
    width, height, samples = image
    rowBytes = width * 3
    return width, height, b"".join(samples[y * rowBytes:(y + 1) * rowBytes] for y in reversed(range(height)))


def survey(host, folder, jobs):
    rows = []
    with tempfile.TemporaryDirectory() as work:
        cases = producer_set.committedCases() + extraCases()

        def makeSize(size):
            width, height, variant = size
            sourceFolder = os.path.join(work, "sources-%dx%d" % (width, height))
            os.makedirs(sourceFolder)
            sources = producer_set.sourceImages(sourceFolder, width, height, variant)
            out = os.path.join(folder, "%dx%d" % (width, height))
            lines = []
            producer_set.makeSet(cases, sources, out, lines, quiet=True)
            return out, lines

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            made = list(pool.map(makeSize, SIZES))
    for out, lines in made:
        for line in lines:
            name, producer, _, layout, expectation, _, _, image = line.split(" | ")
            path = os.path.join(out, name)
            loaded = path + ".loaded.pnm"
            result = subprocess.run([host, "load", "--format", "pnm", path, loaded], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=300)
            message = result.stderr.decode("latin-1").strip().split(": ", 2)[-1]
            info = subprocess.run([host, "info", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            preview = b"format 63" in info
            if expectation.startswith("refused -9 no image"):
                outcome, reason = "no image", ""
            elif result.returncode != 0:
                outcome, reason = "refused", message
            elif image == "-":
                outcome, reason = "wrong", "loaded a file whose image cannot be known"
            else:
                got, want = readPnm(loaded), expectedColour(os.path.join(out, image))
                # The host turns a bottom-first picture upright; the record holds the file's order.
                if comesBottomFirst(path):
                    got = fileOrder(got)
                tolerance = int(expectation.split()[1]) if expectation.startswith("within") else 0
                same = got[:2] == want[:2] and all(abs(a - b) <= tolerance for a, b in zip(got[2], want[2]))
                if same:
                    outcome, reason = "loads", ""
                elif preview:
                    outcome, reason = "preview", ""
                else:
                    outcome, reason = "wrong", "other pixels than the file holds"
            rows.append((producer, os.path.relpath(path, folder), layout, expectation, outcome, reason))
    return rows


def report(rows):
    byProducer = collections.OrderedDict()
    for row in sorted(rows):
        byProducer.setdefault(row[0], []).append(row)
    print("Raster files: those in which Ghostscript sees an image drawn. Preview: the TIFF preview loads, not")
    print("the image. Other pixels: a load that gives what the file does not hold, which must never happen.")
    print()
    print("| producer | raster files | load | share | preview | other pixels | refused, and why |")
    print("|---|---|---|---|---|---|---|")
    totals = collections.Counter()
    shares = []
    for producer, items in byProducer.items():
        totals["no image"] += sum(1 for item in items if item[4] == "no image")
        items = [item for item in items if item[4] != "no image"]
        if not items:
            continue
        counts = collections.Counter(item[4] for item in items)
        reasons = collections.Counter()
        for item in items:
            if item[4] == "refused":
                expected = item[3].split(" ", 2)[2] if item[3].startswith("refused") else "expected to load"
                reasons["%s [%s]" % (item[5], expected)] += 1
        share = counts["loads"] / len(items)
        shares.append(share)
        totals.update(counts)
        totals["files"] += len(items)
        print("| %s | %d | %d | %.0f %% | %d | %d | %s |" % (producer, len(items), counts["loads"], 100 * share,
                                                      counts["preview"], counts["wrong"],
                                                      "; ".join("%d: %s" % (n, r) for r, n in reasons.most_common()) or "—"))
    print("| all | %d | %d | %.0f %% (%.0f %% with every producer weighted alike) | %d | %d | %d |" % (
        totals["files"], totals["loads"], 100 * totals["loads"] / max(1, totals["files"]),
        100 * sum(shares) / max(1, len(shares)), totals["preview"], totals["wrong"], totals["refused"]))
    print()
    print("%d further files draw no image Ghostscript sees (not raster files)." % totals["no image"])
    wrong = [row for row in rows if row[4] == "wrong"]
    for row in wrong:
        print("OTHER PIXELS: %s (%s, %s): %s" % (row[1], row[0], row[2], row[5]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(os.path.dirname(__file__), "../../build/native/bin/epsfilter"))
    parser.add_argument("--keep", help="keep the set in this folder")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="zpeps-survey.")
    try:
        rows = survey(os.path.abspath(args.host), folder, args.jobs)
        report(rows)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
