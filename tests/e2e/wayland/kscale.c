/* kscale: sets the scale of one of KWin's outputs through kde_output_management_v2, as
 * the desktop's display settings do:  kscale INDEX SCALE  (outputs in the order KWin
 * announces them, 0 first). Exits 0 once KWin has applied it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>
#include "kod-client.h"
#include "kom-client.h"
#define MAX_OUTPUTS 8
static struct kde_output_device_v2 *devices[MAX_OUTPUTS];
static int device_count;
static struct kde_output_management_v2 *management;
static int outcome; /* 0 waiting, 1 applied, 2 failed */
static void reg_global(void *d, struct wl_registry *r, uint32_t name, const char *iface, uint32_t v) {
    if (!strcmp(iface, kde_output_device_v2_interface.name) && device_count < MAX_OUTPUTS)
        devices[device_count++] = wl_registry_bind(r, name, &kde_output_device_v2_interface, 1);
    else if (!strcmp(iface, kde_output_management_v2_interface.name))
        management = wl_registry_bind(r, name, &kde_output_management_v2_interface, 1);
}
static void reg_remove(void *d, struct wl_registry *r, uint32_t n) {}
static const struct wl_registry_listener rl = { reg_global, reg_remove };
/* Every event of the devices and the configuration comes here: only the answer counts. */
static int dispatch(const void *impl, void *target, uint32_t opcode, const struct wl_message *msg, union wl_argument *args) {
    if (target == (void *)impl) {
        if (!strcmp(msg->name, "applied")) outcome = 1;
        else if (!strcmp(msg->name, "failed")) outcome = 2;
    }
    return 0;
}
int main(int argc, char **argv) {
    if (argc != 3) { fprintf(stderr, "usage: kscale INDEX SCALE\n"); return 2; }
    int index = atoi(argv[1]);
    double scale = atof(argv[2]);
    struct wl_display *dpy = wl_display_connect(NULL);
    if (!dpy) { fprintf(stderr, "kscale: no wayland display\n"); return 1; }
    wl_registry_add_listener(wl_display_get_registry(dpy), &rl, NULL);
    wl_display_roundtrip(dpy);
    for (int i = 0; i < device_count; ++i) wl_proxy_add_dispatcher((struct wl_proxy *)devices[i], dispatch, NULL, NULL);
    wl_display_roundtrip(dpy);
    if (!management || index < 0 || index >= device_count) {
        fprintf(stderr, "kscale: no output management, or no output %d of %d\n", index, device_count);
        return 1;
    }
    struct kde_output_configuration_v2 *config = kde_output_management_v2_create_configuration(management);
    wl_proxy_add_dispatcher((struct wl_proxy *)config, dispatch, config, NULL);
    kde_output_configuration_v2_scale(config, devices[index], wl_fixed_from_double(scale));
    kde_output_configuration_v2_apply(config);
    while (!outcome && wl_display_dispatch(dpy) != -1) {}
    if (outcome != 1) fprintf(stderr, "kscale: KWin did not apply the scale\n");
    wl_display_disconnect(dpy);
    return outcome == 1 ? 0 : 1;
}
