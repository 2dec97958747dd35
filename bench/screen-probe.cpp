// Times how soon the screen answers the pointer: warps the pointer to a point and reads
// one pixel of the screen every half millisecond until it differs from what it was.
//   screen-probe <x> <y> <probe-x> <probe-y> [timeout-ms]
// Prints the milliseconds from the warp to the first changed frame, or "timeout".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "screen_pixels.hpp"

using bench::differs;
using bench::pixel_at;

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: screen-probe <x> <y> <probe-x> <probe-y> [timeout-ms]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int probe_x = std::atoi(argv[3]), probe_y = std::atoi(argv[4]);
    const int timeout_ms = argc > 5 ? std::atoi(argv[5]) : 3000;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen-probe: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const unsigned long before = pixel_at(display, root, probe_x, probe_y);
    using clock = std::chrono::steady_clock;
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XFlush(display);
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
        if (differs(pixel_at(display, root, probe_x, probe_y), before)) {
            const std::chrono::duration<double, std::milli> elapsed = clock::now() - start;
            std::printf("%.1f\n", elapsed.count());
            XCloseDisplay(display);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("timeout\n");
    XCloseDisplay(display);
    return 0;
}
