#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/seeds/TARGET/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def hex_rows(rows, per_line=120):
    out = []
    for row in rows:
        digits = row.hex().upper()
        while len(digits) >= per_line:
            out.append(digits[:per_line])
            digits = digits[per_line:]
        out.append(digits)
    return out


def written_layout(width, height, rows):
    sw, sh = width * 1250 // 1000, height * 1250 // 1000
    return crlf("%!PS-Adobe-3.0 EPSF-3.0", f"%%TemplateBox:0 0 {width} {height}",
                f"%%BoundingBox: 0 0 {sw} {sh}", "%%PageOrigin:0 0", f"/width {width} def",
                f"/height {height} def", f"/pixwidth {sw} def", f"/pixheight {sh} def",
                "/picstr width string def", "/dopic {", "gsave", "width height 8",
                "[width 0 0 height neg 0 height]", "{currentfile picstr readhexstring pop}", "image",
                "grestore", "} def", "pixwidth pixheight scale", "dopic", *hex_rows(rows), "%%Trailer",
                "showpage")


def image_call(width, height, bits, components, rows):
    call = f"{width} {height} {bits} [{width} 0 0 -{height} 0 {height}] {{currentfile picstr readhexstring pop}} "
    call += "image" if components == 1 else f"false {components} colorimage"
    return crlf("%!PS-Adobe-3.0 EPSF-3.0", "/picstr 16 string def", call, *hex_rows(rows), "showpage")


def tiff(width, height, bits, rows):
    rgb = bits == 24
    data = b"".join(rows)
    bits_offset = 8 + len(data)
    ifd = bits_offset + 8
    entries = [(256, 4, 1, width), (257, 4, 1, height),
               (258, 3, 3, bits_offset) if rgb else (258, 3, 1, bits), (259, 3, 1, 1),
               (262, 3, 1, 2 if rgb else 1), (273, 4, 1, 8), (277, 3, 1, 3 if rgb else 1),
               (278, 4, 1, height), (279, 4, 1, len(data))]
    out = b"II" + struct.pack("<HI", 42, ifd) + data + struct.pack("<4H", 8, 8, 8, 0)
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    return out + struct.pack("<I", 0)


def binary_header(postscript, tiff_bytes):
    header = b"\xC5\xD0\xD3\xC6" + struct.pack("<6IH", 30, len(postscript), 0, 0, 30 + len(postscript),
                                                 len(tiff_bytes), 0xFFFF)
    return header + postscript + tiff_bytes


def write(target, name, data):
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    rows8 = [bytes([(r * 37 + c * 11) & 0xFF for c in range(7)]) for r in range(5)]
    texts = {
        "written-7x5": written_layout(7, 5, rows8),
        "written-61x2": written_layout(61, 2, [bytes(range(r, r + 61)) for r in range(2)]),
        "bits1": image_call(9, 3, 1, 1, [b"\xA5\x80", b"\x3C\x00", b"\xFF\x80"]),
        "bits4": image_call(3, 2, 4, 1, [b"\x12\x30", b"\xAB\xC0"]),
        "bits24": image_call(2, 2, 8, 3, [b"\x01\x02\x03\x04\x05\x06", b"\x07\x08\x09\x0A\x0B\x0C"]),
        "bits32": image_call(1, 2, 8, 4, [b"\x01\x02\x03\x04", b"\x05\x06\x07\x08"]),
        "procedure": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/bd {bind def} bind def", "/w 3 def", "/h w def",
                          "/p {w h 8 [w 0 0 h neg 0 h] {x} image} bd", "gsave p", "000102", "030405",
                          "060708"),
        # Separate planes in units of 2 bytes for a width of 3, as pnmtops defines its readstring.
        "planes": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/readstring {", "  currentfile exch readhexstring pop",
                       "} bind def", "/r 2 string def", "/g 2 string def", "/b 2 string def",
                       "3 2 8 [3 0 0 -2 0 2] {r readstring} {g readstring} {b readstring} true 3 colorimage",
                       "0001", "1011", "2021", "0203", "1213", "2223", "0405", "1415", "2425"),
        "decode-filter": crlf("%!PS-Adobe-3.0 EPSF-3.0",
                              "2 2 8 [2 0 0 -2 0 2] {currentfile /ASCII85Decode filter} image", "z!!!!~>"),
    }
    previews = {
        "tiff8": tiff(3, 2, 8, [b"\x00\x80\xFF", b"\x10\x20\x30"]),
        "tiff1": tiff(9, 2, 1, [b"\xA5\x80", b"\x3C\x00"]),
        "tiff24": tiff(2, 1, 24, [b"\x01\x02\x03\x04\x05\x06"]),
    }
    for name, data in texts.items():
        write("fuzz_info", name, data)
        write("fuzz_load_raster", name, bytes([7, 0, 0, 0xFF]) + data)
    for name, data in previews.items():
        write("fuzz_load_preview", name, data)
        write("fuzz_info", "binary-" + name, binary_header(texts["bits4"], data))
    write("fuzz_load_preview", "binary-tiff8", binary_header(texts["bits4"], previews["tiff8"]))
    for name, params in {"plain": [61, 0, 4, 0, 0, 0, 0, 0], "bottom-up": [7, 0, 3, 0, 2, 3, 0, 0],
                         "fetch-fails": [120, 0, 5, 0, 0, 0, 0x82, 1], "narrow-view": [9, 0, 2, 0x83, 0, 0, 0, 0]}.items():
        write("fuzz_save", name, bytes(params) + bytes(range(40)))
    statements = {
        "dopic": (b"", texts["written-7x5"]),
        "abbreviation": (b"bd", crlf("/bd {bind def} bind def", "/x 5 bd", "/s /show bd", "/w /x /y bd", "q")),
        "slashes": (b"", crlf("%%Title: /tmp/x.eps", "/a 1 def /b 2 def", "//name 1 def", "/a 1/2 def",
                             "/a {", " b 2 def", "} def", "123 456", "789 image") + b"abc\rx"),
    }
    for name, (end_word, body) in statements.items():
        write("fuzz_statement", name, bytes([len(end_word)]) + end_word + body)
    grey = "/ImageType 1 /Width 3 /Height 2 /BitsPerComponent 8 /ImageMatrix [3 0 0 -2 0 2]"
    wide = {
        "hex-operands-lines": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/picstr 3 string def", "3 2", "8", "[3 0 0 -2 0 2]",
                                   "{currentfile picstr readhexstring pop}", "image", "007fff", "102030"),
        "prolog-procedure": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/xpdf 75 dict def xpdf begin", "/pdfIm1 {",
                                 "  /pdfImBuf1 4 index string def", "  { currentfile pdfImBuf1 readhexstring pop } image",
                                 "} def", "3 2 8 [3 0 0 -2 0 2] pdfIm1", "007fff102030"),
        "planar-hex": texts["planes"],
        "filtered-operands": crlf("%!PS-Adobe-3.0 EPSF-3.0", "3 2 8 [3 0 0 -2 0 2]",
                                  "{ currentfile /ASCIIHexDecode filter /RunLengthDecode filter image } exec",
                                  "05007fff10203080>"),
        "dictionary-a85": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/myIm {image} bind def", "/DeviceGray setcolorspace",
                               "<< " + grey + " /Decode [1 0]", "/DataSource currentfile /ASCII85Decode filter >> myIm",
                               '!.Y"[+><~>'),
        "indexed-cmyk": crlf("%!PS-Adobe-3.0 EPSF-3.0", "[/Indexed /DeviceCMYK 1 <00000000 ff000000>] setcolorspace",
                             "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 -1 0 1]",
                             "   /DataSource currentfile /ASCIIHexDecode filter >> image", "0001>"),
        "imagemask": crlf("%!PS-Adobe-3.0 EPSF-3.0", "3 2 true [3 0 0 -2 0 2] currentfile /ASCIIHexDecode filter imagemask",
                          "a040>"),
        "string-samples": crlf("%!PS-Adobe-3.0 EPSF-3.0", '/img <~"TX&P&0NZW~> def',
                               "<< " + grey + " /DataSource /img load /RunLengthDecode filter >> image"),
        "gimp-rows": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/rstr 2 string def /gstr 2 string def /bstr 2 string def",
                          "2 2 8 [2 0 0 -2 0 2]",
                          "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}",
                          "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}",
                          "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}", "true 3",
                          "colorimage", "!WN.M~>", "!<E.M~>", "!<<+M~>", "!<<IW~>", "!<<ga~>", "!WO3k~>"),
        "sixteen-bits": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/DeviceRGB setcolorspace",
                             "<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 16 /ImageMatrix [1 0 0 -1 0 1]",
                             "   /DataSource currentfile /ASCIIHexDecode filter >> image", "ffff80000000>"),
        "one-stream-thrice": crlf("%!PS-Adobe-3.0 EPSF-3.0", "/f currentfile def /DeviceRGB setcolorspace",
                                  "<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 -1 0 1]",
                                  "   /MultipleDataSources true /DataSource [f f f] >> image", "000"),
    }
    for name, data in wide.items():
        write("fuzz_load_wide", name, bytes([0, 0]) + data)
    write("fuzz_load_wide", "binary-postscript-wins", bytes([1, 0]) + binary_header(wide["imagemask"], previews["tiff8"]))


if __name__ == "__main__":
    main()
