# Reads a binary PPM (what the compositors' screenshot tools give here): its width,
# height and RGB bytes, row by row.
import sys


def read_ppm(data, name="the picture"):
    fields, pos = [], 0
    if not data.startswith(b"P6"):
        sys.exit(f"{name}: not a binary PPM")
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
            sys.exit(f"{name}: a truncated PPM")
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if len(pixels) < width * height * 3:
        sys.exit(f"{name}: a truncated PPM")
    return width, height, pixels
