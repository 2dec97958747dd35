/* kfake: drives KWin's org_kde_kwin_fake_input from stdin lines:
 *   abs X Y | rel DX DY | press N | release N (N = Linux button code, 272 = left)
 *   | key N (N = Linux key code, pressed and released: 1 = Escape) | down N | up N
 *   (the key held, then let go, for a combination) | quit */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>
#include "fi-client.h"
/* Set by `reg_global` while the first roundtrip runs, and still NULL afterwards if the compositor
   does not offer the interface. */
static struct org_kde_kwin_fake_input *input;
static uint32_t version;
static void reg_global(void *d, struct wl_registry *r, uint32_t name, const char *iface, uint32_t v) {
    if (!strcmp(iface, org_kde_kwin_fake_input_interface.name)) {
        /* Binding must not ask for a higher version than the one offered, nor for more than this
           program uses, so an offer of 6 gives 4 and an offer of 3 stays 3. */
        version = v < 4 ? v : 4;
        input = wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, version);
    }
}
static void reg_remove(void *d, struct wl_registry *r, uint32_t n) {}
static const struct wl_registry_listener rl = { reg_global, reg_remove };
int main(void) {
    struct wl_display *dpy = wl_display_connect(NULL);
    if (!dpy) { fprintf(stderr, "kfake: no wayland display\n"); return 1; }
    wl_registry_add_listener(wl_display_get_registry(dpy), &rl, NULL);
    /* Returns once the registry has announced its globals, so `input` and `version` can be relied
       on from here. */
    wl_display_roundtrip(dpy);
    /* Version 3 is enough for the pointer commands. The key commands need 4, and below that their
       lines match no branch and do nothing. */
    if (!input || version < 3) { fprintf(stderr, "kfake: KWin offers no fake input (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1?)\n"); return 2; }
    org_kde_kwin_fake_input_authenticate(input, "nimbrel checks", "headless end-to-end checks");
    wl_display_roundtrip(dpy);
    char line[256];
    /* The end of stdin ends the loop just as `quit` does. */
    while (fgets(line, sizeof line, stdin)) {
        double x, y; int n;
        if (sscanf(line, "abs %lf %lf", &x, &y) == 2)
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        else if (sscanf(line, "rel %lf %lf", &x, &y) == 2)
            org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        else if (sscanf(line, "press %d", &n) == 1) org_kde_kwin_fake_input_button(input, n, 1);
        else if (sscanf(line, "release %d", &n) == 1) org_kde_kwin_fake_input_button(input, n, 0);
        else if (sscanf(line, "key %d", &n) == 1 && version >= 4) {
            org_kde_kwin_fake_input_keyboard_key(input, n, 1);
            org_kde_kwin_fake_input_keyboard_key(input, n, 0);
        }
        else if (sscanf(line, "down %d", &n) == 1 && version >= 4) org_kde_kwin_fake_input_keyboard_key(input, n, 1);
        else if (sscanf(line, "up %d", &n) == 1 && version >= 4) org_kde_kwin_fake_input_keyboard_key(input, n, 0);
        else if (!strncmp(line, "quit", 4)) break;
        /* Waits until the compositor has processed the request before the next line is read, so
           steps take effect in the order written. */
        wl_display_roundtrip(dpy);
    }
    wl_display_disconnect(dpy);
    return 0;
}
