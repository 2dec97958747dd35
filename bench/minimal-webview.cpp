// The baseline for the program's start-up and memory: the least a WebKitGTK program
// can be that shows one page, with WebKit's default settings. It paints its window
// red so a watcher can see when the page is on the screen; SIGTERM ends it.
//   minimal-webview --hover <x> <y>   the baseline for hover-to-pie: a 92-pixel page
//     centred on (x, y) whose pointer rest of 160 ms shows a second, already loaded,
//     400 × 430 page over it, hidden again when the pointer leaves its window.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>

namespace {

gboolean quit(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

GtkWidget* page_window(int width, int height, const char* html, WebKitWebView** view_out)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    auto* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager, "host");
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, nullptr);
    *view_out = WEBKIT_WEB_VIEW(view);
    return window;
}

struct Hover {
    GtkWidget* pie = nullptr;
    int x = 0, y = 0;
};

void on_host_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* hover = static_cast<Hover*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    if (g_str_equal(text, "show")) {
        gtk_window_move(GTK_WINDOW(hover->pie), hover->x - 200, hover->y - 215);
        gtk_widget_show_all(hover->pie);
    }
    g_free(text);
}

gboolean on_pie_left(GtkWidget* pie, GdkEventCrossing* event, gpointer)
{
    if (event->detail != GDK_NOTIFY_INFERIOR) gtk_widget_hide(pie);
    return FALSE;
}

// As the program does: a leave that X reports at a point inside the view (a window
// opened over it) reaches the page as a leave, not as a move.
gboolean on_orb_left(GtkWidget*, GdkEventCrossing* event, gpointer)
{
    if (event->detail != GDK_NOTIFY_INFERIOR) event->x = event->y = -1;
    return FALSE;
}

int run_hover(int x, int y)
{
    static Hover hover;
    hover.x = x;
    hover.y = y;
    WebKitWebView* orb_view = nullptr;
    WebKitWebView* pie_view = nullptr;
    GtkWidget* orb = page_window(
        92, 92,
        "<!doctype html><html><body style=\"margin:0\"><div id=o style=\"margin:14px;width:64px;height:64px;"
        "border-radius:50%;background:#203040\"></div><script>let t;"
        "o.onpointerenter=()=>{t=setTimeout(()=>webkit.messageHandlers.host.postMessage('show'),160)};"
        "o.onpointerleave=()=>clearTimeout(t);</script></body></html>",
        &orb_view);
    hover.pie = page_window(
        400, 430,
        "<!doctype html><html><body style=\"margin:0\"><div id=r style=\"position:absolute;left:22px;top:37px;"
        "width:356px;height:356px;border-radius:50%;background:#101820e0\"></div></body></html>",
        &pie_view);
    g_signal_connect(orb_view, "leave-notify-event", G_CALLBACK(on_orb_left), nullptr);
    g_signal_connect(webkit_web_view_get_user_content_manager(orb_view), "script-message-received::host",
                     G_CALLBACK(on_host_message), &hover);
    // X tells the window that the pointer left even where WebKit would not tell the page.
    g_signal_connect(hover.pie, "leave-notify-event", G_CALLBACK(on_pie_left), nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(hover.pie), TRUE);
    gtk_window_move(GTK_WINDOW(orb), x - 46, y - 46);
    gtk_widget_show_all(orb);
    // Realized and loaded while hidden, as a program keeps its pie ready.
    gtk_widget_realize(hover.pie);
    g_signal_connect(orb, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, quit, nullptr);
    gtk_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    if (argc == 4 && g_str_equal(argv[1], "--hover")) return run_hover(std::atoi(argv[2]), std::atoi(argv[3]));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "minimal-webview");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!doctype html><html><body style=\"margin:0;background:#c04040\"></body></html>",
                              nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, quit, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
