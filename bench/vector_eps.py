#!/usr/bin/env python3
"""Writes a vector EPS file without an image, of about the size given, as drawing programs write them:
a prologue of procedures and abbreviations, then pages of paths with comments, strings, short and long
lines, and definitions made on the way. Deterministic for a given size.
   vector_eps.py OUT [BYTES]"""
import random
import sys

out = sys.argv[1]
target = int(sys.argv[2]) if len(sys.argv) > 2 else 50 * 1000 * 1000
rng = random.Random(14)

prologue = [
    b"%!PS-Adobe-3.0 EPSF-3.0",
    b"%%BoundingBox: 0 0 612 792",
    b"%%Creator: (a drawing program)",
    b"%%Title: (plan, section 3)",
    b"%%EndComments",
    b"%%BeginProlog",
    b"/bd {bind def} bind def",
    b"/m {moveto} bd",
    b"/l {lineto} bd",
    b"/c {curveto} bd",
    b"/cp {closepath} bd",
    b"/s {stroke} bd",
    b"/f {fill} bd",
    b"/gs {gsave} bd",
    b"/gr {grestore} bd",
    b"/rgb {setrgbcolor} bd",
    b"/lw {setlinewidth} bd",
    b"/box { % x y w h",
    b"\t4 2 roll moveto",
    b"\t1 index 0 rlineto 0 exch rlineto neg 0 rlineto",
    b"\tclosepath",
    b"} bd",
    b"/txt {",
    b"  fontname findfont exch scalefont setfont",
    b"  moveto show",
    b"} bd",
    b"/fontname (Helvetica) def",
    b"/dash {[3 2] 0 setdash} bd",
    b"%%EndProlog",
]
for i in range(60):
    prologue.append(b"/c%d {%.3f %.3f %.3f rgb} bd" % (i, rng.random(), rng.random(), rng.random()))
prologue.append(b"%%Page: 1 1")

def number():
    return b"%.2f" % (rng.random() * 600)

def path_line():
    parts = [number(), number(), b"m"]
    for _ in range(rng.randint(1, 6)):
        if rng.random() < 0.3:
            parts += [number() for _ in range(6)] + [b"c"]
        else:
            parts += [number(), number(), b"l"]
    parts.append(rng.choice([b"s", b"f", b"cp s", b"cp f"]))
    return b" ".join(parts)

def long_path():
    # A whole polyline on one line, as some programs write it: a few thousand bytes, below the
    # statement limit.
    parts = [number(), number(), b"m"]
    for _ in range(rng.randint(50, 300)):
        parts += [number(), number(), b"l"]
    parts.append(b"s")
    return b" ".join(parts)

def statement():
    dice = rng.random()
    if dice < 0.45:
        return path_line()
    if dice < 0.55:
        return b"c%d %s lw" % (rng.randrange(60), number())
    if dice < 0.62:
        return b"%% object %d: (layer %d)" % (rng.randrange(10 ** 6), rng.randrange(9))
    if dice < 0.70:
        return b"(Label %d \\(a, b\\)) %s %s %d txt" % (rng.randrange(10 ** 4), number(), number(), rng.randint(6, 24))
    if dice < 0.76:
        return b"gs %s %s %s %s box f gr" % (number(), number(), number(), number())
    if dice < 0.81:
        return b"/p%d %s def" % (rng.randrange(500), number())
    if dice < 0.85:
        return b"/q%d {\r\n  %s\r\n  dash s\r\n} bd" % (rng.randrange(200), path_line())
    if dice < 0.88:
        return b"q%d" % rng.randrange(200)
    if dice < 0.90:
        return long_path()
    if dice < 0.95:
        return b"\t%s %s m %s %s l s" % (number(), number(), number(), number())
    return rng.choice([b"gs", b"gr", b"newpath", b"s", b"0 setgray", b"1 setlinejoin"])

with open(out, "wb") as f:
    written = 0
    for line in prologue:
        f.write(line + b"\r\n")
        written += len(line) + 2
    while written < target - 100:
        line = statement() + b"\r\n"
        f.write(line)
        written += len(line)
    tail = b"showpage\r\n%%Trailer\r\n%%EOF\r\n"
    f.write(tail)
