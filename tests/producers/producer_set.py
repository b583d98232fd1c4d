#!/usr/bin/python3
"""EPS files from real producers, and what each file really holds.

    producer_set.py committed OUT_DIR      the small set the tests use (files, expected images, manifest)
    producer_set.py survey OUT_DIR         a larger set over more sizes and kinds, for survey.py

Every producer writes one source image in each layout it has; Ghostscript then runs the file with
record_image.ps standing in for image and colorimage, which gives the samples the file holds (a producer
may have turned the image grey, fewer bits or a palette). The expected image is those samples as a host
gets them: grey as P5, colour as P6 (an Indexed image through its lookup table, a CMYK base turned RGB
the way the host turns CMYK), CMYK as P7 of four channels. A DCT stream's expected samples are
libjpeg's decode (Pillow), with a tolerance: the largest difference libjpeg's other IDCTs (fast integer,
float) give for the stream, since a platform decoder may use any of them."""
import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDER = os.path.join(HERE, "record_image.ps")
PYTHON = "/usr/bin/python3"
PY = PYTHON + " " + os.path.join(HERE, "python_producers.py")

# ImageMagick's PostScript coders are off in Debian's policy; a private mount namespace lends the
# command a permissive policy, leaving the system's file alone.
MAGICK_POLICY = """<policymap>
  <policy domain="coder" rights="read|write" pattern="{PS,PS2,PS3,EPS,EPSF,EPSI,EPT}" />
</policymap>
"""
MAGICK = "unshare -m sh -c 'mount --bind \"$0\" /etc/ImageMagick-6/policy.xml && exec /usr/bin/convert \"$@\"' {policy}"


# ---- Source images: odd-sized, asymmetric, every row different.

def sourceImages(folder, width, height, variant=0):
    from PIL import Image
    v = variant
    grey = Image.new("L", (width, height))
    grey.putdata([(x * x * 3 + y * 17 + x * y + v * 29) % 256 for y in range(height) for x in range(width)])
    rgb = Image.new("RGB", (width, height))
    rgb.putdata([((x * 7 + y * 3 + v) % 256, (y * 11 + x * x) % 256, (x * y * 5 + 40 + v * 13) % 256)
                 for y in range(height) for x in range(width)])
    bilevel = Image.new("1", (width, height))
    bilevel.putdata([255 if (x * x + (x * y) // 3 + 2 * y + v) % 5 < 2 else 0 for y in range(height) for x in range(width)])
    palette = Image.new("P", (width, height))
    colours = [(255, 0, 0), (0, 128, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (10, 20, 30),
               (200, 100, 50), (90, 90, 90), (250, 250, 250), (0, 0, 0), (123, 45, 67), (67, 200, 12), (3, 99, 180),
               (180, 3, 99), (40, 160, 240)]
    palette.putpalette([c for colour in colours for c in colour])
    palette.putdata([(x * 3 + y * 7 + (x * y) // 5 + v) % 16 for y in range(height) for x in range(width)])
    cmyk = Image.new("CMYK", (width, height))
    cmyk.putdata([((x * 9 + v) % 256, (y * 13) % 256, (x * y + 7) % 256, (x + y * 2) % 128)
                  for y in range(height) for x in range(width)])
    paths = {}

    def put(name, image, fmt):
        path = os.path.join(folder, name)
        image.save(path, fmt)
        paths[name] = path
    put("grey.pgm", grey, "PPM")
    put("grey.png", grey, "PNG")
    put("rgb.ppm", rgb, "PPM")
    put("rgb.png", rgb, "PNG")
    put("bilevel.pbm", bilevel, "PPM")
    put("bilevel.png", bilevel, "PNG")
    put("palette.png", palette, "PNG")
    put("palette.tif", palette, "TIFF")
    put("cmyk.tif", cmyk, "TIFF")
    # 16 bits a sample, the low byte telling apart what 8 bits cannot.
    grey16 = os.path.join(folder, "grey16.pgm")
    with open(grey16, "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (width, height))
        for y in range(height):
            for x in range(width):
                value = ((x * x * 3 + y * 17 + x * y) % 256) * 256 + (x * 31 + y * 7) % 256
                f.write(bytes((value >> 8, value & 255)))
    paths["grey16.pgm"] = grey16
    twoColours = Image.new("RGB", (width, height))
    twoColours.putdata([(200, 30, 60) if b else (20, 90, 240) for b in bilevel.getdata()])
    put("two-colours.ppm", twoColours, "PPM")
    run("pnmtotiff %s > %s/grey.tif" % (paths["grey.pgm"], folder))
    run("pnmtotiff %s > %s/grey16.tif" % (grey16, folder))
    run("pngtopnm %s | pnmtotiff -indexbits=4 > %s/palette4.tif" % (paths["palette.png"], folder))
    run("pnmtotiff -indexbits=1 %s > %s/palette1.tif" % (paths["two-colours.ppm"], folder))
    run("pnmtotiff %s > %s/rgb.tif" % (paths["rgb.ppm"], folder))
    run("pnmtotiff %s > %s/bilevel.tif" % (paths["bilevel.pbm"], folder))
    run("tiffcp -c lzw %s/rgb.tif %s/rgb-lzw.tif" % (folder, folder))
    run("tiffcp -c zip %s/grey.tif %s/grey-zip.tif" % (folder, folder))
    run("tiffcp -p separate %s/rgb.tif %s/rgb-planar.tif" % (folder, folder))
    for name in ("grey16.tif", "palette4.tif", "palette1.tif", "grey.tif", "rgb.tif", "bilevel.tif", "rgb-lzw.tif", "grey-zip.tif", "rgb-planar.tif"):
        paths[name] = os.path.join(folder, name)
    for producer, source, pdf in (("pdf-cairo", "rgb.png", "rgb-cairo.pdf"), ("pdf-reportlab", "grey.png", "grey.pdf"),
                                  ("pdf-reportlab", "rgb.png", "rgb.pdf"), ("pdf-jpeg", "rgb.png", "rgb-jpeg.pdf"),
                                  ("pdf-reportlab", "palette.png", "palette.pdf"), ("pdf-reportlab", "bilevel.png", "bilevel.pdf")):
        run("%s %s %s %s" % (PY, producer, paths[source], os.path.join(folder, pdf)))
        paths[pdf] = os.path.join(folder, pdf)
    return paths


def run(command, timeout=180):
    subprocess.run(["bash", "-c", command], check=True, timeout=timeout, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


# ---- The producers and the layouts they write.

# Each case: output name, producer, layout, the command with {src} (the source's path), {out} and
# {policy}, the source name, and when the file is expected refused for now, the convention that holds it.
@dataclass
class Case:
    name: str
    producer: str
    layout: str
    command: str
    source: str
    convention: str = ""
    refusal: str = ""    # why no static reader can take the file, when that is so

HEX = "operands with a hex procedure"
PLANAR = "planar hex procedures"
FILTERED = "operands with a filtered file"
DICT = "image dictionary on the file"
STRING = "samples in a string"
PER_ROW = "per-row filters, planar"
DISPLAY = "ImageMagick DisplayImage"
PDF_CONTENT = "PDF content run by a prolog"
OWN_RUNS = "a procedure of the file's own that decodes runs"

GIMP = ("gimp -i -n -b '(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"{src}\" \"{src}\")))"
        " (drawable (car (gimp-image-get-active-layer image))))"
        " (file-eps-save RUN-NONINTERACTIVE image drawable \"{out}\" \"{out}\" 0.514 0.319 0 0 0 1 0 1 0 LEVEL))'"
        " -b '(gimp-quit 0)'")
GNUPLOT = ("gnuplot -e \"set terminal TERMINAL; set output '{out}'; unset border; unset tics; unset key;"
           " set margins 0,0,0,0; plot '{src}' binary filetype=png with WITH\"")
FIG = ("printf '#FIG 3.2\\nLandscape\\nCenter\\nInches\\nLetter\\n100.00\\nSingle\\n-2\\n1200 2\\n"
       "2 5 0 1 0 -1 50 -1 -1 0.000 0 0 -1 0 0 5\\n\\t0 {src}\\n\\t 0 0 740 0 740 460 0 460 0 0\\n' > {out}.fig"
       " && fig2dev -L eps {out}.fig {out}")


def committedCases():
    pn = "pnmtops -nocenter -noturn"
    return [
        Case("pnmtops-grey.eps", "pnmtops", HEX, pn + " {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey-rle.eps", "pnmtops", OWN_RUNS, pn + " -rle {src} > {out}", "grey.pgm",
             refusal="its data procedure decodes runs in PostScript"),
        Case("pnmtops-grey-psfilter.eps", "pnmtops", FILTERED, pn + " -psfilter {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey-psfilter-rle.eps", "pnmtops", FILTERED, pn + " -psfilter -rle {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey-flate.eps", "pnmtops", FILTERED, pn + " -psfilter -flate -ascii85 {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey-flate-hex.eps", "pnmtops", FILTERED, pn + " -psfilter -flate {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey16-12bit.eps", "pnmtops", FILTERED, pn + " -psfilter -bitspersample=12 {src} > {out}", "grey16.pgm"),
        Case("pnmtops-grey-2bit.eps", "pnmtops", HEX, pn + " -bitspersample=2 {src} > {out}", "grey.pgm"),
        Case("pnmtops-grey-4bit-psfilter.eps", "pnmtops", FILTERED, pn + " -psfilter -bitspersample=4 {src} > {out}", "grey.pgm"),
        Case("pnmtops-rgb.eps", "pnmtops", PLANAR, pn + " {src} > {out}", "rgb.ppm"),
        Case("pnmtops-rgb-rle.eps", "pnmtops", OWN_RUNS, pn + " -rle {src} > {out}", "rgb.ppm",
             refusal="its data procedure decodes runs in PostScript"),
        Case("pnmtops-rgb-ascii85.eps", "pnmtops", FILTERED, pn + " -psfilter -ascii85 {src} > {out}", "rgb.ppm"),
        Case("pnmtops-rgb-flate.eps", "pnmtops", FILTERED, pn + " -psfilter -flate -ascii85 {src} > {out}", "rgb.ppm"),
        Case("pnmtops-bilevel.eps", "pnmtops", HEX, pn + " {src} > {out}", "bilevel.pbm"),
        Case("tiff2ps-grey-1.eps", "tiff2ps", HEX, "tiff2ps -e -1 {src} > {out}", "grey.tif"),
        Case("tiff2ps-grey-zip-3.eps", "tiff2ps", DICT, "tiff2ps -e -3 {src} > {out}", "grey-zip.tif"),
        Case("tiff2ps-rgb-1.eps", "tiff2ps", HEX, "tiff2ps -e -1 {src} > {out}", "rgb.tif"),
        Case("tiff2ps-rgb-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "rgb.tif"),
        Case("tiff2ps-rgb-lzw-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "rgb-lzw.tif"),
        Case("tiff2ps-rgb-3.eps", "tiff2ps", DICT, "tiff2ps -e -3 {src} > {out}", "rgb.tif"),
        Case("tiff2ps-bilevel-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "bilevel.tif"),
        Case("tiff2ps-palette-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "palette.tif"),
        Case("tiff2ps-palette-1.eps", "tiff2ps", HEX, "tiff2ps -e -1 {src} > {out}", "palette.tif"),
        Case("tiff2ps-grey16-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "grey16.tif"),
        Case("tiff2ps-palette4-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "palette4.tif"),
        Case("tiff2ps-palette1-3.eps", "tiff2ps", DICT, "tiff2ps -e -3 {src} > {out}", "palette1.tif"),
        Case("tiff2ps-cmyk-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "cmyk.tif"),
        Case("tiff2ps-rgb-planar-2.eps", "tiff2ps", DICT, "tiff2ps -e -2 {src} > {out}", "rgb-planar.tif"),
        Case("pdftops-rgb-level1.eps", "pdftops", HEX, "pdftops -eps -level1 {src} {out}", "rgb-cairo.pdf"),
        Case("pdftops-rgb-level1sep.eps", "pdftops", PLANAR, "pdftops -eps -level1sep {src} {out}", "rgb-cairo.pdf"),
        Case("pdftops-rgb-level2.eps", "pdftops", DICT, "pdftops -eps -level2 {src} {out}", "rgb-cairo.pdf"),
        Case("pdftops-rgb-level3.eps", "pdftops", DICT, "pdftops -eps -level3 {src} {out}", "rgb-cairo.pdf"),
        Case("pdftops-grey-level2.eps", "pdftops", DICT, "pdftops -eps -level2 {src} {out}", "grey.pdf"),
        Case("pdftops-palette-level3.eps", "pdftops", DICT, "pdftops -eps -level3 {src} {out}", "palette.pdf"),
        Case("pdftops-jpeg-level2.eps", "pdftops", DICT, "pdftops -eps -level2 {src} {out}", "rgb-jpeg.pdf"),
        Case("pdftocairo-rgb.eps", "pdftocairo", DICT, "pdftocairo -eps {src} {out}", "rgb-cairo.pdf"),
        Case("pdftocairo-bilevel.eps", "pdftocairo", DICT, "pdftocairo -eps {src} {out}", "bilevel.pdf"),
        Case("pillow-grey.eps", "Pillow", HEX, PY + " pillow {src} {out}", "grey.png"),
        Case("pillow-rgb.eps", "Pillow", HEX, PY + " pillow {src} {out}", "rgb.png"),
        Case("pillow-cmyk.eps", "Pillow", HEX, PY + " pillow {src} {out}", "cmyk.tif"),
        Case("matplotlib-rgb.eps", "matplotlib", HEX, PY + " matplotlib {src} {out}", "rgb.png"),
        Case("matplotlib-grey.eps", "matplotlib", HEX, PY + " matplotlib {src} {out}", "grey.png"),
        Case("cairo-rgb.eps", "cairo", DICT, PY + " cairo {src} {out}", "rgb.png"),
        Case("cairo-rgb-level2.eps", "cairo", DICT, PY + " cairo {src} {out} level2", "rgb.png"),
        Case("pyx-rgb.eps", "PyX", DICT, PY + " pyx {src} {out}", "rgb.png"),
        Case("pyx-grey-none.eps", "PyX", DICT, PY + " pyx {src} {out} none", "grey.png"),
        Case("pyx-rgb-string.eps", "PyX", STRING, PY + " pyx {src} {out} string", "rgb.png"),
        Case("pyx-palette-string.eps", "PyX", STRING, PY + " pyx {src} {out} string", "palette.png"),
        Case("pyx-rgb-dct.eps", "PyX", DICT, PY + " pyx {src} {out} dct", "rgb.png"),
        Case("reportlab-rgb.eps", "reportlab", DICT, PY + " reportlab {src} {out}", "rgb.png"),
        Case("gimp-rgb-level1.eps", "GIMP", HEX, GIMP.replace("LEVEL", "1"), "rgb.png"),
        Case("gimp-grey-level1.eps", "GIMP", HEX, GIMP.replace("LEVEL", "1"), "grey.png"),
        Case("gimp-rgb-level2.eps", "GIMP", PER_ROW, GIMP.replace("LEVEL", "2"), "rgb.png"),
        Case("gimp-grey-level2.eps", "GIMP", DICT, GIMP.replace("LEVEL", "2"), "grey.png"),
        Case("gnuplot-epscairo-rgb.eps", "gnuplot", DICT,
             GNUPLOT.replace("TERMINAL", "epscairo size 2in,1.3in").replace("WITH", "rgbimage"), "rgb.png"),
        Case("gnuplot-postscript-rgb.eps", "gnuplot", HEX,
             GNUPLOT.replace("TERMINAL", "postscript eps color level1").replace("WITH", "rgbimage"), "rgb.png"),
        Case("fig2dev-rgb.eps", "fig2dev", DICT, FIG, "rgb.png"),
        Case("epstool-tiff4-pnmtops-rgb.eps", "epstool", PLANAR,
             pn + " {src} > {out}.ps && epstool --add-tiff4-preview {out}.ps {out}", "rgb.ppm"),
        Case("mutool-rgb.ps", "MuPDF", DICT, "mutool convert -O resolution=72 -o {out} {src}", "rgb-cairo.pdf"),
        Case("imagemagick-eps-rgb.eps", "ImageMagick", DISPLAY, MAGICK + " -compress None {src} eps:{out}", "rgb.png"),
        Case("imagemagick-eps2-rgb.eps", "ImageMagick", DISPLAY, MAGICK + " {src} eps2:{out}", "rgb.png"),
        Case("imagemagick-eps3-zip-grey.eps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress Zip eps3:{out}", "grey.png"),
        Case("imagemagick-ept-rgb.eps", "ImageMagick", DISPLAY, MAGICK + " {src} ept:{out}", "rgb.png"),
        Case("imagemagick-ps2-palette.ps", "ImageMagick", DISPLAY, MAGICK + " {src} ps2:{out}", "palette.png"),
        Case("imagemagick-ps3-rle-rgb.ps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress RLE ps3:{out}", "rgb.png"),
        Case("graphicsmagick-eps3-rgb.eps", "GraphicsMagick", DISPLAY, "gm convert {src} eps3:{out}", "rgb.png"),
        Case("graphicsmagick-eps-grey.eps", "GraphicsMagick", DISPLAY, "gm convert {src} eps:{out}", "grey.png"),
        Case("ghostscript-eps2write-rgb.eps", "Ghostscript", PDF_CONTENT,
             "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile={out} {src}", "rgb-cairo.pdf"),
        Case("ghostscript-ps2write-grey.ps", "Ghostscript", PDF_CONTENT,
             "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile={out} {src}", "grey.pdf"),
        Case("imagemagick-eps-rle-rgb.eps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress RLE eps:{out}", "rgb.png"),
        Case("imagemagick-eps-rle-palette.eps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress RLE eps:{out}",
             "palette.png"),
        Case("imagemagick-eps3-jpeg-cmyk.eps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress JPEG eps3:{out}",
             "cmyk.tif"),
        Case("imagemagick-eps3-fax-bilevel.eps", "ImageMagick", DISPLAY, MAGICK + " {src} -compress Fax eps3:{out}",
             "bilevel.png"),
        Case("graphicsmagick-eps-palette.eps", "GraphicsMagick", DISPLAY, "gm convert {src} eps:{out}", "palette.png"),
        Case("graphicsmagick-ept-rgb.eps", "GraphicsMagick", DISPLAY, "gm convert {src} ept:{out}", "rgb.png"),
        Case("ghostscript-eps2write-bilevel.eps", "Ghostscript", PDF_CONTENT,
             "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile={out} {src}", "bilevel.pdf"),
    ]


# ---- What a file holds, as record_image.ps tells it.

@dataclass
class Record:
    facts: dict = field(default_factory=dict)
    data: list = field(default_factory=list)


def recordFile(path):
    """The record of the first image that is not a mask, or None when the file draws none."""
    result = subprocess.run(["gs", "-q", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", RECORDER, path],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    record = Record()
    for line in result.stdout.decode("latin-1").splitlines():
        words = line.split(" ", 2)
        if words[0] == "image" and len(words) == 3:
            record.facts[words[1]] = words[2]
        elif words[0] == "data" and len(words) == 3:
            record.data.append(bytes.fromhex(words[2]))
        elif words[0] == "end":
            if record.facts.get("kind") != "/imagemask":
                return record
            record = Record()
    return None


def numbers(text):
    return [Fraction(word) for word in text.strip("[] ").split()]


def componentsOf(space, facts):
    return {"/DeviceGray": 1, "/DeviceRGB": 3, "/DeviceCMYK": 4, "/Indexed": 1, "/CIEBasedABC": 3,
            "/CIEBasedA": 1}.get(space, int(facts.get("components", "1")))


def unpackRow(row, bits, count):
    if bits == 8:
        return list(row[:count])
    if bits == 16:
        return [row[2 * i] << 8 | row[2 * i + 1] for i in range(count)]
    value = int.from_bytes(row, "big")
    total = len(row) * 8
    return [(value >> (total - (i + 1) * bits)) & ((1 << bits) - 1) for i in range(count)]


def to8(value):
    value = min(max(value, Fraction(0)), Fraction(1))
    return int(value * 255 + Fraction(1, 2))


def ink(colour, black):
    return 0 if colour + black >= 255 else 255 - colour - black


@dataclass
class Expected:
    kind: str            # P5, P6 or P7
    width: int
    height: int
    bitsPerPixel: int
    pixels: bytes
    tolerance: int = 0   # 0: exact
    refusal: str = ""    # why the file cannot be read as it stands


def expectedImage(record, jpegDecode):
    f = record.facts
    width, height, bits = int(f["width"]), int(f["height"]), int(f["bits"])
    space = f.get("space", "/DeviceGray")
    if space == "/ICCBased":
        space = {1: "/DeviceGray", 3: "/DeviceRGB", 4: "/DeviceCMYK"}[int(f["components"])]
    if space == "/CIEBasedABC":
        space = "/DeviceRGB"
    if space not in ("/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Indexed"):
        return Expected("", width, height, 0, b"", refusal="colour space " + space)
    components = componentsOf(space, f)
    if f.get("lookup") == "procedure":
        return Expected("", width, height, 0, b"", refusal="a lookup table made by a procedure")
    if "samesource" in f:
        return Expected("", width, height, 0, b"", refusal="one stream given as every data source")
    tolerance = 0
    if "jpeg" in f:
        samples, tolerance = jpegDecode(record.data[0], width, height, components)
        bits = 8
        planes = None
    elif f.get("multiple") == "true":
        planes = record.data
        samples = None
    else:
        samples = record.data[0]
        planes = None
    maxSample = (1 << bits) - 1
    decode = numbers(f["decode"]) if "decode" in f else None
    if space == "/Indexed":
        hival = int(f["hival"])
        lookup = bytes.fromhex(f["lookup"].strip("<>"))
        base = f["base"]
        baseComponents = componentsOf(base, f)
        if decode is None:
            decode = [Fraction(0), Fraction(maxSample)]
    elif decode is None:
        decode = [Fraction(0), Fraction(1)] * components
    rowBytes = (width * bits * (1 if planes else components) + 7) // 8
    pixels = bytearray()
    for y in range(height):
        if planes:
            rows = [unpackRow(plane[y * rowBytes:(y + 1) * rowBytes], bits, width) for plane in planes]
            row = [rows[c][x] for x in range(width) for c in range(components)]
        else:
            row = unpackRow(samples[y * rowBytes:(y + 1) * rowBytes], bits, width * components)
        for x in range(width):
            pixel = row[x * components:(x + 1) * components]
            if space == "/Indexed":
                index = int(decode[0] + pixel[0] * (decode[1] - decode[0]) / maxSample + Fraction(1, 2))
                entry = lookup[min(max(index, 0), hival) * baseComponents:][:baseComponents]
                if base == "/DeviceCMYK":
                    entry = bytes((ink(entry[0], entry[3]), ink(entry[1], entry[3]), ink(entry[2], entry[3])))
                pixels += entry
            else:
                for c, sample in enumerate(pixel):
                    d0, d1 = decode[2 * c], decode[2 * c + 1]
                    pixels.append(to8(d0 + sample * (d1 - d0) / maxSample))
    if space == "/Indexed":
        outComponents = 1 if baseComponents == 1 else 3
        bitsPerPixel = {1: 1, 2: 4, 4: 4, 8: 8}.get(bits, 0)
    else:
        outComponents = components
        bitsPerPixel = {1: {1: 1, 2: 4, 4: 4}.get(bits, 8), 3: 24, 4: 32}[components]
    kind = {1: "P5", 3: "P6", 4: "P7"}[outComponents]
    return Expected(kind, width, height, bitsPerPixel, bytes(pixels), tolerance)


def jpegDecode(stream, width, height, components):
    """libjpeg's decode (Pillow's), and the largest difference libjpeg's other IDCTs give."""
    import io
    from PIL import Image
    image = Image.open(io.BytesIO(stream))
    image.load()
    samples = image.tobytes()
    # Pillow turns an Adobe CMYK stream's inverted samples the right way round; DCTDecode gives them as
    # stored, and the file's Decode array (ImageMagick's [1 0 1 0 1 0 1 0]) inverts them.
    if image.mode == "CMYK" and "adobe" in image.info:
        samples = bytes(255 - v for v in samples)
    tolerance = 1
    with tempfile.TemporaryDirectory() as work:
        jpeg = os.path.join(work, "in.jpg")
        with open(jpeg, "wb") as f:
            f.write(stream)
        if components in (1, 3):
            # Other IDCTs; the upsampling stays libjpeg's own, which the platform decoders we run share.
            for options in (["-dct", "fast"], ["-dct", "float"]):
                other = subprocess.run(["djpeg", "-pnm"] + options + [jpeg], stdout=subprocess.PIPE, check=True).stdout
                otherSamples = Image.open(io.BytesIO(other)).tobytes()
                tolerance = max(tolerance, max(abs(a - b) for a, b in zip(samples, otherSamples)))
    return samples, tolerance


def writeExpected(path, expected):
    with open(path, "wb") as f:
        if expected.kind == "P7":
            f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" % (expected.width, expected.height))
        else:
            f.write(b"%s\n%d %d\n255\n" % (expected.kind.encode(), expected.width, expected.height))
        f.write(expected.pixels)


def chainOf(record):
    """The decode filters the file made for its image, in order, each named once."""
    names = []
    for word in record.facts.get("filters", "").strip("[] ").split():
        name = word.lstrip("/").replace("Decode", "")
        if name in ("SubFile", "ReusableStream", "NullEncode"):
            continue
        if name not in names:
            names.append(name)
    return " ".join(names) if names else "None"


# ---- The set.

def makeSet(cases, sources, out, manifestLines, quiet=False):
    os.makedirs(out, exist_ok=True)
    policy = os.path.join(out, ".magick-policy.xml")
    with open(policy, "w") as f:
        f.write(MAGICK_POLICY)
    made = []
    for case in cases:
        target = os.path.join(out, case.name)
        command = case.command.format(src=sources[case.source], out=target, policy=policy)
        try:
            run(command)
        except subprocess.SubprocessError as error:
            print("%s: the producer failed: %s" % (case.name, error), file=sys.stderr)
            continue
        for extra in (".ps", ".fig"):
            if os.path.exists(target + extra):
                os.remove(target + extra)
        if not os.path.exists(target):
            print("%s: the producer wrote nothing" % case.name, file=sys.stderr)
            continue
        record = recordFile(target)
        expectedName = os.path.splitext(case.name)[0]
        if record is None:
            expectation, info, chain, image = "refused -9 no image Ghostscript can see drawn", "- - -", "-", "-"
        else:
            expected = expectedImage(record, jpegDecode)
            chain = chainOf(record)
            info = "%d %d %d" % (expected.width, expected.height, expected.bitsPerPixel)
            if expected.refusal:
                expectation, image = "refused -9 " + expected.refusal, "-"
            else:
                image = "%s.%s" % (expectedName, {"P5": "pgm", "P6": "ppm", "P7": "pam"}[expected.kind])
                writeExpected(os.path.join(out, image), expected)
                if case.convention and open(target, "rb").read(4) == b"\xc5\xd0\xd3\xc6":
                    # Until the convention is read, the file's TIFF preview is what a host gets.
                    expectation = "preview next step: " + case.convention
                elif case.convention:
                    expectation = "refused -9 next step: " + case.convention
                elif case.refusal:
                    expectation = "refused -9 " + case.refusal
                elif expected.tolerance:
                    expectation = "within %d" % expected.tolerance
                else:
                    expectation = "exact"
        shown = case.command.format(src=case.source, out=case.name, policy="POLICY")
        shown = shown.replace(PY, "python_producers.py").replace(MAGICK.format(policy="POLICY"), "convert")
        manifestLines.append(" | ".join((case.name, case.producer, shown, case.layout, expectation, info, chain, image)))
        made.append(case)
        if not quiet:
            print("%-40s %s" % (case.name, expectation))
    os.remove(policy)
    return made


MANIFEST_HEAD = """# The producer files: one line a file, fields separated by " | ":
# file | producer | command that wrote it | layout | expected result | width height bitsPerPixel | decode chain | expected pixels
# Expected result: "exact", "within N" (a DCT image: every sample within N of libjpeg's decode),
# "refused CODE REASON", or "preview REASON" (the TIFF preview of a binary-header file is read in place of
# the image); "next step: ..." marks a producer's own convention that the reader does not take yet, of
# which the table checks only that it is refused (or its preview read).
# Made by make_producer_files.sh; the expected pixels are what record_image.ps recorded of each file's
# image: P5 grey, P6 colour, P7 CMYK.
"""


def main():
    mode, out = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        if mode == "committed":
            sources = sourceImages(work, 37, 23)
            lines = []
            makeSet(committedCases(), sources, out, lines)
            with open(os.path.join(out, "manifest.txt"), "w") as f:
                f.write(MANIFEST_HEAD + "\n".join(lines) + "\n")
        else:
            raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
