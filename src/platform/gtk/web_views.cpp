// One web view per window, all in one shared web process, each loading the program's
// own page and nothing else.
#include "platform/gtk/native.hpp"
#include "platform/gtk/transport.hpp"

namespace nimbrel::platform::gtk {

namespace {

bool is_own_page(const char* uri)
{
    return uri && g_str_has_prefix(uri, page_origin);
}

GObjectPtr<WebKitSettings> new_view_settings(WebKitHardwareAccelerationPolicy acceleration)
{
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(), acceleration);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_page_cache(settings.get(), FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), FALSE);
    return settings;
}

// The web process of a launcher lives for weeks, and WebKit keeps much of what every
// pie opening leaves behind (about 70 KB an opening, measured over 3,000) until it is
// told memory is short; by default that is only near the machine's whole memory. These
// bounds make it release caches and collect once its own memory (about 46 MB fresh with
// eight hubs) passes the first threshold, and collect harder past the second: the process
// then saws within a few tens of megabytes instead of growing for good. It is never
// killed for its size. WebKit looks every 30 s; looking every 5 s cost more idle CPU
// (reading its own memory map) than the launcher uses otherwise.
MemoryPressurePtr web_memory_bounds()
{
    MemoryPressurePtr pressure(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(pressure.get(), 200);            // MB
    webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), 0.4);  // of the limit
    webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), 0.6);
    webkit_memory_pressure_settings_set_kill_threshold(pressure.get(), 0);
    return pressure;
}

void ensure_web_context(GtkDesktop::Native& desktop)
{
    if (desktop.context) return;
    // Nothing of the page is kept between runs, so nothing is written to disk.
    auto data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    const auto pressure = web_memory_bounds();
    desktop.context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", pressure.get(), nullptr)));
    // Not the single-document model: that one turns off WebKit's memory cache, and then
    // every icon of every ring drawn decodes its data URL into a picture of its own,
    // which lives until the collector next runs. Measured over 200 pie openings, the
    // program ended at 1.77x its fresh size that way and at 1.46x with the cache.
    webkit_web_context_set_cache_model(desktop.context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    register_asset_scheme(desktop.context.get());

    // Measured: with acceleration every view costs tens of megabytes more and starts
    // slower, and most windows draw nothing that needs it. Only the compositing path
    // clears a transparent view between frames, though; the software path paints each
    // change over the last frame, so a window that asks for clean repaints gets it.
    desktop.settings = new_view_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    desktop.accelerated_settings = new_view_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

// Any view still alive: new views join its web process.
WebKitWebView* related_view(const GtkDesktop::Native& desktop, const WindowEntry& except)
{
    const WindowEntry* found =
        desktop.windows.find_if([&](const WindowEntry& entry) { return &entry != &except && entry.view; });
    return found ? found->view : nullptr;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Functions bound to the page would stay callable after a navigation, so the page
    // never leaves its own origin and never opens a window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !is_own_page(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;  // the page shows its own menus; the web view's is never wanted
}

// A document that starts loading hears nothing until it first speaks to the host
// (transport.cpp): WebKit's own end of the load came before the page's scripts listened.
void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    if (load_event == WEBKIT_LOAD_STARTED) entry.owner->windows.page_loading(entry);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    // Every view shares the one process, so each of them gets here and starts over.
    webkit_web_view_load_uri(view, page_start);
}

// X reports a leave where the pointer is. When the pointer leaves without moving, because
// a window opened over the view (the pie over its orb) or it passed the input shape's
// edge, that point is still inside the view; WebKit hands the leave to the page as a move
// to that point, so the page never hears that the pointer left and takes the next enter
// for a move inside. Runs before WebKit's own handler, which reads the coordinates.
gboolean on_leave_notify(GtkWidget* widget, GdkEventCrossing* event, gpointer)
{
    if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < gtk_widget_get_allocated_width(widget) &&
                        event->y < gtk_widget_get_allocated_height(widget);
    if (inside) event->x = event->y = -1;
    return FALSE;
}

}  // namespace

GtkWidget* create_web_view(GtkDesktop::Native& desktop, WindowEntry& entry)
{
    ensure_web_context(desktop);
    entry.content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_transport(desktop, entry);

    WebKitWebView* related = related_view(desktop, entry);
    // The settings go in at construction: given afterwards, they make WebKit start the
    // shared web process over when a related view joins, and every page reloads.
    // Without a compositing manager nothing shows through the window, so there are no
    // earlier frames to clear; the compositing path's frames there left the top of the
    // window unpainted.
    const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(entry.window));
    WebKitSettings* settings = entry.window_spec.clean_repaints && composited ? desktop.accelerated_settings.get()
                                                                              : desktop.settings.get();
    GtkWidget* widget =
        related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
                                          "user-content-manager", entry.content.get(), nullptr))
                : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", desktop.context.get(), "settings",
                                          settings, "user-content-manager", entry.content.get(), nullptr));
    auto* view = WEBKIT_WEB_VIEW(widget);
    entry.view = view;
    if (entry.window_spec.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "leave-notify-event", G_CALLBACK(on_leave_notify), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &entry);
    webkit_web_view_load_uri(view, page_start);
    return widget;
}

void deliver_to_page(WindowEntry& entry, const std::string& message_json)
{
    if (entry.view) deliver_to_view(entry.view, message_json);
}

void deliver_to_view(WebKitWebView* view, const std::string& message_json)
{
    // Only the program's own page hears the host.
    if (!is_own_page(webkit_web_view_get_uri(view))) return;
    // One body for every message, the message its argument. A script of its own per
    // message (the message written into its text) is compiled and kept by the engine for
    // as long as the web process lives: 2.7 KB per message (bench/message-memory.sh),
    // which every page paid for every broadcast, for good.
    static constexpr char body[] = "window.__nimbrel && window.__nimbrel.deliver(JSON.parse(message));";
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    // A string argument must be UTF-8: a byte that is not (a file name may hold one)
    // arrives as U+FFFD.
    const GCharPtr text(g_utf8_make_valid(message_json.data(), static_cast<gssize>(message_json.size())));
    g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(text.get()));
    const VariantPtr message(g_variant_ref_sink(g_variant_builder_end(&arguments)));
    webkit_web_view_call_async_javascript_function(view, body, -1, message.get(), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
}

}  // namespace nimbrel::platform::gtk
