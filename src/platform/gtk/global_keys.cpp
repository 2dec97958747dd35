#include "platform/gtk/global_keys.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <keybinder.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <map>

#include "platform/gtk/display_choice.hpp"
#include "platform/gtk/native.hpp"
#include "platform/linux/shortcut_portal.hpp"
#include "support/texts.hpp"

namespace nimbrel::platform::gtk {
namespace {

// Ties a key's name to its physical position, not to the letter printed there. "Q" means keycode
// 24, which a French layout labels "a", so Ctrl with "Q" becomes "<Ctrl>a" there and the same
// finger still triggers it.
struct KeyPlace {
    const char* key;
    guint keycode;       // X keycode on the evdev keymap every current X server uses
    const char* keysym;  // what a US layout has there, when the keymap answers nothing
};

// clang-format off
constexpr std::array key_places{
    KeyPlace{"Q", 24, "q"}, KeyPlace{"W", 25, "w"}, KeyPlace{"E", 26, "e"}, KeyPlace{"R", 27, "r"},
    KeyPlace{"T", 28, "t"}, KeyPlace{"Y", 29, "y"}, KeyPlace{"U", 30, "u"}, KeyPlace{"I", 31, "i"},
    KeyPlace{"O", 32, "o"}, KeyPlace{"P", 33, "p"}, KeyPlace{"A", 38, "a"}, KeyPlace{"S", 39, "s"},
    KeyPlace{"D", 40, "d"}, KeyPlace{"F", 41, "f"}, KeyPlace{"G", 42, "g"}, KeyPlace{"H", 43, "h"},
    KeyPlace{"J", 44, "j"}, KeyPlace{"K", 45, "k"}, KeyPlace{"L", 46, "l"}, KeyPlace{"Z", 52, "z"},
    KeyPlace{"X", 53, "x"}, KeyPlace{"C", 54, "c"}, KeyPlace{"V", 55, "v"}, KeyPlace{"B", 56, "b"},
    KeyPlace{"N", 57, "n"}, KeyPlace{"M", 58, "m"},
    KeyPlace{"1", 10, "1"}, KeyPlace{"2", 11, "2"}, KeyPlace{"3", 12, "3"}, KeyPlace{"4", 13, "4"},
    KeyPlace{"5", 14, "5"}, KeyPlace{"6", 15, "6"}, KeyPlace{"7", 16, "7"}, KeyPlace{"8", 17, "8"},
    KeyPlace{"9", 18, "9"}, KeyPlace{"0", 19, "0"},
    KeyPlace{"F1", 67, "F1"}, KeyPlace{"F2", 68, "F2"}, KeyPlace{"F3", 69, "F3"}, KeyPlace{"F4", 70, "F4"},
    KeyPlace{"F5", 71, "F5"}, KeyPlace{"F6", 72, "F6"}, KeyPlace{"F7", 73, "F7"}, KeyPlace{"F8", 74, "F8"},
    KeyPlace{"F9", 75, "F9"}, KeyPlace{"F10", 76, "F10"}, KeyPlace{"F11", 95, "F11"}, KeyPlace{"F12", 96, "F12"},
    KeyPlace{"F13", 191, "F13"}, KeyPlace{"F14", 192, "F14"}, KeyPlace{"F15", 193, "F15"}, KeyPlace{"F16", 194, "F16"},
    KeyPlace{"F17", 195, "F17"}, KeyPlace{"F18", 196, "F18"}, KeyPlace{"F19", 197, "F19"}, KeyPlace{"F20", 198, "F20"},
    KeyPlace{"F21", 199, "F21"}, KeyPlace{"F22", 200, "F22"}, KeyPlace{"F23", 201, "F23"}, KeyPlace{"F24", 202, "F24"},
    KeyPlace{"Space", 65, "space"}, KeyPlace{"Enter", 36, "Return"}, KeyPlace{"Tab", 23, "Tab"},
    KeyPlace{"Insert", 118, "Insert"}, KeyPlace{"Delete", 119, "Delete"}, KeyPlace{"Home", 110, "Home"},
    KeyPlace{"End", 115, "End"}, KeyPlace{"PageUp", 112, "Page_Up"}, KeyPlace{"PageDown", 117, "Page_Down"},
    KeyPlace{"Up", 111, "Up"}, KeyPlace{"Down", 116, "Down"}, KeyPlace{"Left", 113, "Left"},
    KeyPlace{"Right", 114, "Right"},
};
// clang-format on

// The keysym the current layout's first group puts on a key, unshifted.
std::string keysym_at(const KeyPlace& place)
{
    // The layout is read at each call, so an accelerator reflects the layout in use when it was
    // made; a later layout change does not alter it.
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    gio::OwnedMemory<GdkKeymapKey> keys;
    gio::OwnedMemory<guint> keyvals;
    gint count = 0;
    std::string name;
    // One keycode yields an entry for every group and shift level, with keys and keyvals running
    // in parallel over count entries.
    if (keymap && gdk_keymap_get_entries_for_keycode(keymap, place.keycode, keys.out(), keyvals.out(), &count)) {
        for (gint i = 0; i < count; ++i) {
            if (keys.get()[i].group != 0 || keys.get()[i].level != 0 || keyvals.get()[i] == GDK_KEY_VoidSymbol)
                continue;
            if (const char* found = gdk_keyval_name(keyvals.get()[i])) name = found;
            // The first usable entry decides, even if GDK has no name for it; the empty name then
            // falls back to the table's keysym.
            break;
        }
    }
    return name.empty() ? place.keysym : name;
}

bool on_x11()
{
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
}

}  // namespace

Result<std::string> accelerator_for(const KeyCombination& parsed)
{
    const KeyPlace* place = nullptr;
    // Names must match exactly, case included: "F5" is found, "f5" ends in the error below.
    for (const auto& candidate : key_places)
        if (parsed.key == candidate.key) place = &candidate;
    if (!place) return error("no key place for " + parsed.key);
    std::string accelerator;
    if (parsed.ctrl) accelerator += "<Ctrl>";
    if (parsed.alt) accelerator += "<Alt>";
    if (parsed.shift) accelerator += "<Shift>";
    if (parsed.super) accelerator += "<Super>";
    return accelerator + keysym_at(*place);
}

bool returns_focus(const WindowEntry& entry)
{
    return entry.window_spec.focus_return == FocusReturn::after_key_press;
}

struct GlobalKeys::Native {
    // What a grab hands to on_key. It is held by pointer so that its address stays the same while
    // the vector grows.
    struct Bound {
        Native* owner = nullptr;
        std::string hub_id;
        std::string accelerator;
    };
    // A window that hands the focus back once hidden; the reference keeps the widget
    // there to disconnect from, even when it is closed meanwhile.
    struct Watched {
        GObjectPtr<GtkWidget> window;
        // Declared after the window so that it is destroyed first, while the widget is still held.
        SignalHandler hidden;
    };

    GtkDesktop::Native& desktop;
    std::vector<std::unique_ptr<Bound>> bound;
    // A Wayland session's desktop binds the keys (none on an X11 session).
    std::unique_ptr<ShortcutPortal> portal;
    // The window that had the focus when a combination was pressed; 0 when none is owed.
    Window return_to = 0;
    std::vector<Watched> watched;
    SourceId idle;

    explicit Native(GtkDesktop::Native& owner) : desktop(owner) {}

    static Window xid_of(const WindowEntry& entry)
    {
        GdkWindow* window = entry.window ? gtk_widget_get_window(entry.window) : nullptr;
        // A window that is not realized yet has no GDK window, and so no X id to compare.
        return window ? gdk_x11_window_get_xid(window) : 0;
    }

    void remember_active_window()
    {
        if (!on_x11()) return;  // a Wayland compositor hands the keys back by itself
        // Deprecated with no successor in GDK 3: it reads the window manager's
        // _NET_ACTIVE_WINDOW, which is what is wanted here.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const auto active = GObjectPtr<GdkWindow>::adopt(gdk_screen_get_active_window(gdk_screen_get_default()));
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (!active) return;
        const Window xid = gdk_x11_window_get_xid(active.get());
        // A second press while a window that hands the focus back has it keeps the
        // window the first one found.
        const bool ours = desktop.windows.find_if([&](const WindowEntry& entry) {
            return returns_focus(entry) && xid_of(entry) == xid;
        }) != nullptr;
        if (xid != 0 && !ours) return_to = xid;
    }

    void watch_returning_windows()
    {
        // Drops the handlers of the previous press first, so that no window is connected twice.
        watched.clear();
        desktop.windows.for_each([&](WindowEntry& entry) {
            if (!returns_focus(entry) || !entry.window) return;
            auto window = GObjectPtr<GtkWidget>::share(entry.window);
            auto hidden = connect(entry.window, "hide", G_CALLBACK(on_hidden), this);
            watched.push_back({std::move(window), std::move(hidden)});
        });
    }

    bool any_watched_visible() const
    {
        return std::any_of(watched.begin(), watched.end(),
                           [](const Watched& each) { return gtk_widget_get_visible(each.window.get()); });
    }

    static void on_hidden(GtkWidget*, gpointer data)
    {
        auto* self = static_cast<Native*>(data);
        // Opening a pie over another orb hides and shows it in one go; wait for the loop.
        if (self->return_to && !self->idle) self->idle = SourceId(g_idle_add(give_focus_back, self));
    }

    static gboolean give_focus_back(gpointer data)
    {
        auto* self = static_cast<Native*>(data);
        self->idle.release();  // this source ends by returning G_SOURCE_REMOVE
        // While another watched window is still visible the debt stays open, and its own hide will
        // schedule this again.
        if (!self->return_to || self->any_watched_visible()) return G_SOURCE_REMOVE;
        // _NET_ACTIVE_WINDOW as a pager sends it: the window manager's focus-stealing rules
        // refuse an application that asks for another program's window.
        GdkDisplay* display = gdk_display_get_default();
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = self->return_to;
        event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        // The 2 names a pager as the source of the request.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        // The remembered window belongs to another program and may be gone by now. An X error
        // outside a trap would end the program.
        gdk_x11_display_error_trap_push(display);
        // Window managers listen for this message on the root window with these two masks; the
        // window to activate is named inside the event.
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(x);
        gdk_x11_display_error_trap_pop_ignored(display);
        // Paid once: later hides do nothing until another press remembers a window.
        self->return_to = 0;
        return G_SOURCE_REMOVE;
    }

    void press_for(const std::string& hub_id)
    {
        if (!desktop.events) return;
        remember_active_window();
        desktop.events->on_shortcut_pressed(hub_id);
        watch_returning_windows();
    }

    static void on_key(const char*, void* data)
    {
        auto* bound = static_cast<Bound*>(data);
        // The host may rebind from here; keep what the call needs before it runs.
        const std::string hub_id = bound->hub_id;
        bound->owner->press_for(hub_id);
    }

    void unbind_all()
    {
        // Keybinder holds raw pointers to the Bound objects, so each grab is released before they
        // are freed.
        for (const auto& each : bound) keybinder_unbind(each->accelerator.c_str(), on_key);
        bound.clear();
    }
};

GlobalKeys::GlobalKeys(GtkDesktop::Native& desktop) : m(std::make_unique<Native>(desktop))
{
    if (on_x11()) keybinder_init();
    if (session_is_wayland()) {
        m->portal = std::make_unique<ShortcutPortal>(
            ShortcutPortal::Options{NIMBREL_APP_ID, {}, std::chrono::milliseconds(3000)},
            [native = m.get()](std::string_view id) { native->press_for(std::string(id)); },
            [native = m.get()](ShortcutPortal::State state) {
                if (native->desktop.events) native->desktop.events->on_shortcut_route_changed();
                // Found out only after asking; whoever reads the log learns why the keys do nothing.
                if (state != ShortcutPortal::State::unavailable) return;
                const std::string why = native->portal ? native->portal->why_unavailable() : "no session bus";
                std::fprintf(stderr, "nimbrel: no global shortcuts through the desktop's portal (%s)\n", why.c_str());
            });
    }
}

GlobalKeys::~GlobalKeys()
{
    // The idle source and the hide handlers carry a raw pointer to Native, so they go while it
    // still exists.
    m->idle.reset();
    m->watched.clear();
    if (on_x11()) m->unbind_all();
}

void GlobalKeys::press_for(std::string hub_id)
{
    m->press_for(hub_id);
}

ShortcutRoute GlobalKeys::route() const
{
    if (!m->portal) return ShortcutRoute::grabbed_keys;
    switch (m->portal->state()) {
        case ShortcutPortal::State::asking:
            return ShortcutRoute::still_asking;
        case ShortcutPortal::State::available:
            return ShortcutRoute::desktop_confirms;
        case ShortcutPortal::State::unavailable:
            break;
    }
    return ShortcutRoute::desktop_settings;
}

std::vector<Result<void>> GlobalKeys::bind(std::span<const KeyBinding> bindings)
{
    std::vector<Result<void>> results;
    if (m->portal) {
        // The desktop binds them later, once the user confirms; what it cannot take at
        // all (no portal) is refused now, with what the user can do instead.
        std::vector<ShortcutPortal::Shortcut> shortcuts;
        const bool refused = m->portal->state() == ShortcutPortal::State::unavailable;
        for (const KeyBinding& binding : bindings) {
            auto trigger = portal_trigger(binding.combination);
            if (refused) {
                results.push_back(error(ErrorKind::unsupported,
                                        filled(tr("this desktop gives programs no global shortcuts; bind the "
                                                  "command nimbrel --open-hub \"%s\" in its keyboard settings"),
                                               {binding.hub_name})));
            } else if (!trigger) {
                results.push_back(std::move(trigger).take_error());
            } else {
                // The desktop shows this when it asks the user to confirm the shortcut.
                shortcuts.push_back(
                    {binding.hub_id, filled(tr("Open the hub %s"), {binding.hub_name}), std::move(*trigger)});
                results.push_back(success());
            }
        }
        if (!refused) m->portal->bind(std::move(shortcuts));
        // Under Xwayland the keys are grabbed too: they work while an X11 window has the focus.
        if (!on_x11()) return results;
        std::vector<Result<void>> grabbed = bind_grabs(bindings);
        if (refused) return grabbed;
        return results;
    }
    return bind_grabs(bindings);
}

std::vector<Result<void>> GlobalKeys::bind_grabs(std::span<const KeyBinding> bindings)
{
    std::vector<Result<void>> results;
    if (!on_x11()) {
        for (std::size_t i = 0; i < bindings.size(); ++i)
            results.push_back(error("global shortcuts need an X11 session"));
        return results;
    }
    m->unbind_all();
    for (const KeyBinding& binding : bindings) {
        auto accelerator = accelerator_for(binding.combination);
        if (!accelerator) {
            results.push_back(std::move(accelerator).take_error());
            continue;
        }
        auto bound = std::make_unique<Native::Bound>(Native::Bound{m.get(), binding.hub_id, *accelerator});
        // Keybinder refuses a grab the X server answers with an error: another client holds it.
        if (!keybinder_bind_full(bound->accelerator.c_str(), Native::on_key, bound.get(), nullptr)) {
            results.push_back(error("the X server refused the grab"));
            continue;
        }
        m->bound.push_back(std::move(bound));
        results.push_back(success());
    }
    return results;
}

GlobalKeys& global_keys(GtkDesktop::Native& desktop)
{
    if (!desktop.global_keys) desktop.global_keys = std::make_unique<GlobalKeys>(desktop);
    return *desktop.global_keys;
}

std::vector<Result<void>> GtkDesktop::bind_shortcuts(std::span<const KeyBinding> bindings)
{
    return global_keys(*m).bind(bindings);
}

ShortcutRoute GtkDesktop::shortcut_route() const
{
    return global_keys(*m).route();
}

}  // namespace nimbrel::platform::gtk
