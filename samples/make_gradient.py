#!/usr/bin/env python3
"""Makes gradient.pgm: a 320 x 240 binary PGM whose grey runs from black at the left to white at the
right, crossed by soft rings about an off-centre point, so that flips, turns and row slips are visible.

Run from anywhere: python3 samples/make_gradient.py [OUT]
"""
import math
import os
import sys

WIDTH, HEIGHT = 320, 240
CENTRE_X, CENTRE_Y = 200.0, 90.0


def grey(x, y):
    ramp = x * 255.0 / (WIDTH - 1)
    rings = 40.0 * math.cos(math.hypot(x - CENTRE_X, y - CENTRE_Y) / 9.0)
    return max(0, min(255, int(round(ramp * 0.85 + rings + 20.0))))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "gradient.pgm")
    pixels = bytes(grey(x, y) for y in range(HEIGHT) for x in range(WIDTH))
    with open(out, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT))
        f.write(pixels)


if __name__ == "__main__":
    main()
