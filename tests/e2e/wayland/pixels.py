#!/usr/bin/env python3
# Reads a binary PPM on stdin and answers about its pixels against the
# background colour given as R,G,B:
#   pixels.py differs R,G,B      how many pixels differ from the background
#   pixels.py span R,G,B         first and last column that differ, on the first row
#   pixels.py column R,G,B       first and last row that differ, in the first column
import sys

def read_ppm(data):
    fields, pos = [], 0
    if not data.startswith(b"P6"):
        sys.exit("not a binary PPM")
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        if end == pos:
            sys.exit("a truncated PPM")
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, width * height * 3, 3)]

def near(a, b):
    return all(abs(x - y) <= 6 for x, y in zip(a, b))

mode, background = sys.argv[1], tuple(int(v) for v in sys.argv[2].split(","))
width, height, pixels = read_ppm(sys.stdin.buffer.read())
if mode == "differs":
    print(sum(not near(p, background) for p in pixels))
elif mode == "span":
    columns = [x for x in range(width) if not near(pixels[x], background)]
    print(f"{columns[0]} {columns[-1]}" if columns else "none")
elif mode == "column":
    rows = [y for y in range(height) if not near(pixels[y * width], background)]
    print(f"{rows[0]} {rows[-1]}" if rows else "none")
