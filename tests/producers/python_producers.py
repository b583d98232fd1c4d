#!/usr/bin/python3
"""The producers that are Python libraries, each writing one EPS file of one source image:

    python_producers.py PRODUCER SOURCE OUT.eps [OPTION]

PRODUCER: pillow, matplotlib, cairo, pyx, reportlab, and pdf-cairo / pdf-reportlab / pdf-jpeg, which
write a PDF (OUT) holding the image at one point per pixel for pdftops, pdftocairo and Ghostscript."""
import io
import sys

from PIL import Image


def pillow(source, out, option):
    image = Image.open(source)
    if option:
        image = image.convert(option)
    image.save(out, "EPS")


def matplotlib(source, out, option):
    import matplotlib as mpl
    mpl.use("ps")
    import matplotlib.pyplot as plt
    import numpy as np
    image = Image.open(source)
    mpl.rcParams["ps.useafm"] = True
    if option == "level3":
        mpl.rcParams["ps.distiller.res"] = 6000
    figure = plt.figure(figsize=(image.width / 72, image.height / 72), dpi=72)
    axes = figure.add_axes([0, 0, 1, 1])
    axes.set_axis_off()
    pixels = np.asarray(image.convert("L" if image.mode in ("L", "1", "I;16", "I") else "RGB"))
    if pixels.ndim == 2:
        axes.imshow(pixels, cmap="gray", vmin=0, vmax=255, interpolation="none")
    else:
        axes.imshow(pixels, interpolation="none")
    figure.savefig(out, format="eps")


def surfaceImage(source):
    import cairo
    image = Image.open(source).convert("RGB")
    data = bytearray()
    for r, g, b in image.getdata():
        data += bytes((b, g, r, 255))
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_RGB24, image.width)
    rows = bytearray()
    for y in range(image.height):
        row = data[y * image.width * 4:(y + 1) * image.width * 4]
        rows += row + bytes(stride - len(row))
    return cairo.ImageSurface.create_for_data(rows, cairo.FORMAT_RGB24, image.width, image.height, stride), image


def cairo(source, out, option):
    import cairo as cairolib
    surface, image = surfaceImage(source)
    if option == "grey":
        grey = Image.open(source).convert("L")
        stride = cairolib.ImageSurface.format_stride_for_width(cairolib.FORMAT_A8, grey.width)
        rows = bytearray()
        for y in range(grey.height):
            row = bytes(grey.getpixel((x, y)) for x in range(grey.width))
            rows += row + bytes(stride - len(row))
        surface = cairolib.ImageSurface.create_for_data(rows, cairolib.FORMAT_A8, grey.width, grey.height, stride)
    target = cairolib.PSSurface(out, image.width, image.height)
    target.set_eps(True)
    if option == "level2":
        target.restrict_to_level(cairolib.PS_LEVEL_2)
    context = cairolib.Context(target)
    if option == "grey":
        context.set_source_rgb(0, 0, 0)
        context.mask_surface(surface, 0, 0)
    else:
        context.set_source_surface(surface, 0, 0)
        context.paint()
    target.finish()


def pyx(source, out, option):
    from pyx import bitmap, canvas
    image = Image.open(source)
    if image.mode not in ("L", "RGB", "CMYK", "P"):
        image = image.convert("RGB")
    kwargs = {}
    if option == "none":
        kwargs["compressmode"] = None
    elif option == "string":
        kwargs["PSstoreimage"] = 1
    elif option == "hex":
        kwargs["PSbinexpand"] = 2
    if option == "dct":
        # A JPEG file PyX passes through, made without chroma subsampling (see pdfJpeg).
        jpeg = io.BytesIO()
        image.convert("RGB").save(jpeg, "JPEG", quality=90, subsampling=0)
        jpeg.seek(0)
        image = bitmap.jpegimage(jpeg)
        kwargs["compressmode"] = None
    elif image.mode != "P":
        # PyX's own image of the bytes; a palette needs Pillow's image as it is.
        image = bitmap.image(image.width, image.height, image.mode, image.tobytes())
    page = canvas.canvas()
    page.insert(bitmap.bitmap_pt(0, 0, image, width_pt=image.size[0], **kwargs))
    page.writeEPSfile(out)


def reportlab(source, out, option):
    from reportlab.graphics import renderPS
    from reportlab.graphics.shapes import Drawing, Image as DrawnImage
    image = Image.open(source)
    drawing = Drawing(image.width, image.height)
    drawing.add(DrawnImage(0, 0, image.width, image.height, source))
    renderPS.drawToFile(drawing, out)


def pdfCairo(source, out, option):
    import cairo as cairolib
    surface, image = surfaceImage(source)
    target = cairolib.PDFSurface(out, image.width, image.height)
    context = cairolib.Context(target)
    context.set_source_surface(surface, 0, 0)
    context.paint()
    target.finish()


def pdfReportlab(source, out, option):
    from reportlab.pdfgen import canvas
    image = Image.open(source)
    page = canvas.Canvas(out, pagesize=(image.width, image.height))
    page.drawImage(source, 0, 0, image.width, image.height)
    page.save()


def pdfJpeg(source, out, option):
    """A PDF whose image is a JPEG stream (DCTDecode): reportlab passes JPEG files through. Without chroma
    subsampling, as upsampling is where decoders part most (the Windows Imaging Component's plain
    upsampling against libjpeg's smooth one: up to 85 levels at this picture's colour edges), while
    their IDCTs stay within a few levels, which the expected tolerance allows."""
    from reportlab.pdfgen import canvas
    image = Image.open(source).convert(option or "RGB")
    jpeg = io.BytesIO()
    image.save(jpeg, "JPEG", quality=90, subsampling=0)
    path = out + ".jpg"
    with open(path, "wb") as f:
        f.write(jpeg.getvalue())
    page = canvas.Canvas(out, pagesize=(image.width, image.height))
    page.drawImage(path, 0, 0, image.width, image.height)
    page.save()


PRODUCERS = {
    "pillow": pillow,
    "matplotlib": matplotlib,
    "cairo": cairo,
    "pyx": pyx,
    "reportlab": reportlab,
    "pdf-cairo": pdfCairo,
    "pdf-reportlab": pdfReportlab,
    "pdf-jpeg": pdfJpeg,
}

if __name__ == "__main__":
    PRODUCERS[sys.argv[1]](sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
