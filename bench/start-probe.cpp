// Times a program's start to its windows painted: reads a few screen pixels, starts the
// program, and reads those pixels every millisecond until every one of them differs
// from what it was, or, for a point given with a colour, until it shows that colour (a
// window's default background may come before its page). Reading single pixels keeps the probe's own load off the two
// cores the program starts on (a whole-screen grab costs more than a frame).
//   start-probe <timeout-ms> <x,y[=rrggbb]>... -- <program> [arguments...]
// Prints "<milliseconds> <pid>" (or "timeout <pid>") and leaves the program running. With
// PROBE_EACH set, each point's own time goes to standard error as it changes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "screen_pixels.hpp"

namespace {

using bench::differs;
using bench::pixel_at;

struct Probe {
    int x = 0, y = 0;
    unsigned long before = 0;
    std::optional<unsigned long> wanted;
    bool changed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    int separator = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            separator = i;
            break;
        }
    if (argc < 5 || separator < 3 || separator + 1 >= argc) {
        std::fprintf(stderr, "usage: start-probe <timeout-ms> <x,y>... -- <program> [arguments...]\n");
        return 2;
    }
    const int timeout_ms = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "start-probe: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    std::vector<Probe> probes;
    for (int i = 2; i < separator; ++i) {
        Probe probe;
        unsigned int colour = 0;
        const int read = std::sscanf(argv[i], "%d,%d=%x", &probe.x, &probe.y, &colour);
        if (read == 3) probe.wanted = colour;
        if (read < 2) {
            std::fprintf(stderr, "start-probe: not a point: %s\n", argv[i]);
            return 2;
        }
        probe.before = pixel_at(display, root, probe.x, probe.y);
        probes.push_back(probe);
    }
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        // The caller reads this probe's output to its end: the program must not hold it open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[separator + 1], argv + separator + 1);
        _exit(127);
    }
    while (clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
        bool all = true;
        for (auto& probe : probes) {
            if (probe.changed) continue;
            const unsigned long now = pixel_at(display, root, probe.x, probe.y);
            probe.changed = probe.wanted ? !differs(now, *probe.wanted) : differs(now, probe.before);
            if (probe.changed && getenv("PROBE_EACH"))
                std::fprintf(stderr, "probe %d,%d at %.1f\n", probe.x, probe.y,
                             std::chrono::duration<double, std::milli>(clock::now() - start).count());
            all = all && probe.changed;
        }
        if (all) {
            const std::chrono::duration<double, std::milli> elapsed = clock::now() - start;
            std::printf("%.1f %d\n", elapsed.count(), static_cast<int>(child));
            XCloseDisplay(display);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("timeout %d\n", static_cast<int>(child));
    XCloseDisplay(display);
    return 0;
}
