#!/usr/bin/python3
# A screenshot from KWin (started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1) through
# org.kde.KWin.ScreenShot2, written as a binary PPM on standard output:
#   screenshot-kwin.py              the whole workspace
#   screenshot-kwin.py X Y W H      that box of it
# in the outputs' own pixels; with --logical first, in the layout's (what a scaled
# output shows, brought down to scale 1).
import os
import sys
import threading

from gi.repository import Gio, GLib

read_end, write_end = os.pipe()
chunks = []


def drain():
    with os.fdopen(read_end, "rb") as pipe:
        while True:
            chunk = pipe.read(1 << 20)
            if not chunk:
                break
            chunks.append(chunk)


reader = threading.Thread(target=drain, daemon=True)
reader.start()
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
fds = Gio.UnixFDList.new()
handle = fds.append(write_end)
os.close(write_end)
logical = sys.argv[1:2] == ["--logical"]
if logical:
    del sys.argv[1]
options = {"native-resolution": GLib.Variant("b", not logical)}
if len(sys.argv) == 5:
    x, y, w, h = (int(v) for v in sys.argv[1:])
    method, args = "CaptureArea", GLib.Variant("(iiuua{sv}h)", (x, y, w, h, options, handle))
else:
    method, args = "CaptureWorkspace", GLib.Variant("(a{sv}h)", (options, handle))
answer, _ = bus.call_with_unix_fd_list_sync("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                                             method, args, GLib.VariantType("(a{sv})"), 0, 5000, fds, None)
del fds
meta = answer.unpack()[0]
width, height, stride = meta["width"], meta["height"], meta["stride"]
# KWin may keep its end of the pipe open once the image is written: wait for the image,
# not for the end of the pipe.
for _ in range(100):
    if sum(len(c) for c in chunks) >= height * stride:
        break
    reader.join(0.05)
data = b"".join(chunks)
if len(data) < height * stride:
    sys.exit("the screenshot did not arrive")
# QImage's 32-bit formats hold B, G, R, A in memory on a little-endian machine.
out = bytearray()
for row in range(height):
    line = data[row * stride:row * stride + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    out += rgb
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(out))
sys.stdout.flush()
os._exit(0)
