#!/usr/bin/env python3
# Reads a binary PPM on stdin and answers about its pixels against the
# background colour given as R,G,B:
#   pixels.py differs R,G,B      how many pixels differ from the background
#   pixels.py span R,G,B         first and last column that differ, on the first row
#   pixels.py column R,G,B       first and last row that differ, in the first column
import sys

from ppm import read_ppm

def read_pixels(data):
    width, height, pixels = read_ppm(data)
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, width * height * 3, 3)]

def near(a, b):
    return all(abs(x - y) <= 6 for x, y in zip(a, b))

mode, background = sys.argv[1], tuple(int(v) for v in sys.argv[2].split(","))
width, height, pixels = read_pixels(sys.stdin.buffer.read())
if mode == "differs":
    print(sum(not near(p, background) for p in pixels))
elif mode == "span":
    columns = [x for x in range(width) if not near(pixels[x], background)]
    print(f"{columns[0]} {columns[-1]}" if columns else "none")
elif mode == "column":
    rows = [y for y in range(height) if not near(pixels[y * width], background)]
    print(f"{rows[0]} {rows[-1]}" if rows else "none")
