#!/usr/bin/env python3
"""Writes the seeds of fuzz_decode_chain into fuzz/seeds/fuzz_decode_chain/, from the decode filters'
reference encodings in tests/psfilters/fixtures. Each seed: a byte with the number of filters (less one,
bits 0-1), the read size (bits 2-3) and the input buffer (bits 4-5); three bytes a filter (its kind, two
bytes of parameters, as fuzz_decode_chain.cpp reads them); then the data."""
import base64
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "psfilters", "fixtures")
HEX, A85, RUN_LENGTH, LZW, FLATE, DCT, FAX = range(7)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def seed(name, filters, data, step=3, buffer=2):
    head = bytes([(len(filters) - 1) | step << 2 | buffer << 4])
    for kind, a, b in filters:
        head += bytes([kind, a, b])
    folder = os.path.join(HERE, "seeds", "fuzz_decode_chain")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(head + data)


def main():
    sample = fixture("short.bin")
    seed("hex", [(HEX, 0, 0)], sample.hex().encode() + b">rest", step=1, buffer=0)
    seed("a85", [(A85, 0, 0)], base64.a85encode(sample, adobe=True)[2:] + b"rest", step=1, buffer=1)
    seed("a85-flate", [(A85, 0, 0), (FLATE, 0, 0)], fixture("plain.zlib.a85"))
    # Flate with PNG predictors, 3 colours of 8 bits, 61 columns: a selects predictor 10 and 3 colours,
    # b 8 bits and 1 + 2 x 30 columns.
    seed("flate-png", [(FLATE, 0x22, 243)], fixture("pred-rgb8.png"), step=2)
    # libtiff's LZW with the TIFF predictor, EarlyChange 1.
    seed("lzw-tiff2", [(LZW, 41, 243)], fixture("rgb.tifflzw2"), step=2)
    seed("gimp-rows", [(A85, 0, 0), (RUN_LENGTH, 0, 0)], fixture("rows.a85rl"), step=2, buffer=1)
    seed("dct-gray", [(DCT, 0, 0)], fixture("dct-gray.jpg"))
    seed("dct-cmyk", [(DCT, 0, 0)], fixture("dct-cmyk.jpg"))
    # Fax of 1000 columns (index 4), BlackIs1, to the block's end: Group 4, and K = 2 with EOLs.
    seed("fax-g4", [(FAX, 4 << 2, 0x08)], fixture("fax-g4.gs"))
    seed("fax-k2", [(FAX, 3 | 4 << 2, 0x08)], fixture("fax-k2.gs"))


if __name__ == "__main__":
    main()
