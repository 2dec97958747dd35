#!/usr/bin/env python3
# How sharp an orb is drawn: the high-frequency energy of a binary PPM of it (the mean
# square of the luma's Laplacian, over the luma's variance), which a stretched, softened
# picture loses: most of all in thin lines such as the rim's. Pictures of the same orb at the same pixel size
# compare; the number alone means little.
#   sharpness.py energy FILE [RIM]      the energy of the circle FILE's width inscribes
#                                       (what lies in the corners is not the orb's); with
#                                       RIM (0 to 1), only of its pixels at least RIM ×
#                                       its radius from the centre: the rim, without the
#                                       orb's letter
#   sharpness.py upscale FACTOR IN OUT  IN stretched bilinearly by FACTOR, as a compositor
#                                       stretches a buffer drawn at too low a scale
import sys

from ppm import read_ppm


def read_file(path):
    return read_ppm(open(path, "rb").read(), path)


def luma(width, height, pixels):
    return [[0.299 * pixels[(y * width + x) * 3] + 0.587 * pixels[(y * width + x) * 3 + 1] +
             0.114 * pixels[(y * width + x) * 3 + 2] for x in range(width)] for y in range(height)]


def energy(path, rim=0.0):
    width, height, pixels = read_file(path)
    grey = luma(width, height, pixels)
    cx, cy, radius = (width - 1) / 2, (height - 1) / 2, width / 2
    inner = [(x, y) for y in range(1, height - 1) for x in range(1, width - 1)
             if (rim * radius) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2]
    values = [grey[y][x] for x, y in inner]
    mean = sum(values) / len(values)
    variance = sum((v - mean) ** 2 for v in values) / len(values)
    if variance == 0:
        sys.exit(f"{path}: a flat picture")
    squares = sum((4 * grey[y][x] - grey[y][x - 1] - grey[y][x + 1] - grey[y - 1][x] - grey[y + 1][x]) ** 2
                  for x, y in inner)
    return squares / len(inner) / variance


def upscale(factor, source, target):
    width, height, pixels = read_file(source)
    out_w, out_h = round(width * factor), round(height * factor)
    out = bytearray(out_w * out_h * 3)
    for y in range(out_h):
        # Pixel centres map onto pixel centres, as a compositor samples.
        fy = min(max((y + 0.5) / factor - 0.5, 0), height - 1)
        y0 = int(fy)
        y1, wy = min(y0 + 1, height - 1), fy - int(fy)
        for x in range(out_w):
            fx = min(max((x + 0.5) / factor - 0.5, 0), width - 1)
            x0 = int(fx)
            x1, wx = min(x0 + 1, width - 1), fx - int(fx)
            for c in range(3):
                top = pixels[(y0 * width + x0) * 3 + c] * (1 - wx) + pixels[(y0 * width + x1) * 3 + c] * wx
                bottom = pixels[(y1 * width + x0) * 3 + c] * (1 - wx) + pixels[(y1 * width + x1) * 3 + c] * wx
                out[(y * out_w + x) * 3 + c] = round(top * (1 - wy) + bottom * wy)
    with open(target, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (out_w, out_h) + bytes(out))


if sys.argv[1] == "energy":
    print(f"{energy(sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else 0.0):.4f}")
elif sys.argv[1] == "upscale":
    upscale(float(sys.argv[2]), sys.argv[3], sys.argv[4])
else:
    sys.exit(__doc__)
