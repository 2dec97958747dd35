// Reading single pixels of the screen, for the probes that time what it shows: one
// pixel is cheap enough to read every millisecond without loading the machine.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace bench {

inline unsigned long pixel_at(Display* display, Window root, int x, int y)
{
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
}

// A few levels of difference are the compositor's rounding, not a new picture.
inline bool differs(unsigned long a, unsigned long b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 8) return true;
    return false;
}

}  // namespace bench
