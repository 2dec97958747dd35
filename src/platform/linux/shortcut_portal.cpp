#include "platform/linux/shortcut_portal.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/linux/glib_handles.hpp"

namespace nimbrel::platform {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* registry_interface = "org.freedesktop.host.portal.Registry";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
constexpr const char* session_interface = "org.freedesktop.portal.Session";

void unref_variant(GVariant* variant)
{
    g_variant_unref(variant);
}
using OwnedVariant = Handle<GVariant*, unref_variant>;

// A subscription to signals on one connection; the connection outlives it.
struct Subscription {
    GDBusConnection* connection = nullptr;
    guint id = 0;
    bool operator==(const Subscription&) const = default;
};
void unsubscribe(Subscription subscription)
{
    g_dbus_connection_signal_unsubscribe(subscription.connection, subscription.id);
}
using OwnedSubscription = Handle<Subscription, unsubscribe>;

void cancel_and_unref(GCancellable* cancellable)
{
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
}
using OwnedCancellable = Handle<GCancellable*, cancel_and_unref>;

// The US layout's keysym names for the keys the core names.
std::optional<std::string> us_keysym(const std::string& key)
{
    static constexpr std::array<std::pair<const char*, const char*>, 13> named{{
        {"Space", "space"},
        {"Enter", "Return"},
        {"Tab", "Tab"},
        {"Insert", "Insert"},
        {"Delete", "Delete"},
        {"Home", "Home"},
        {"End", "End"},
        {"PageUp", "Page_Up"},
        {"PageDown", "Page_Down"},
        {"Up", "Up"},
        {"Down", "Down"},
        {"Left", "Left"},
        {"Right", "Right"},
    }};
    for (const auto& [name, keysym] : named)
        if (key == name) return keysym;
    if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0])))
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
    if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]))) return key;
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]))) {
        const int number = std::stoi(key.substr(1));
        if (number >= 1 && number <= 24 && key == "F" + std::to_string(number)) return key;
    }
    return std::nullopt;
}

// A valid last element of an object path, and one not used before by this process.
std::string new_token()
{
    static unsigned counter = 0;
    return "nimbrel" + std::to_string(++counter) + "_" + std::to_string(g_random_int());
}

}  // namespace

Result<std::string> portal_trigger(const KeyCombination& combination)
{
    const auto keysym = us_keysym(combination.key);
    if (!keysym) return error(ErrorKind::invalid_argument, "no key named " + combination.key);
    std::string trigger;
    if (combination.ctrl) trigger += "CTRL+";
    if (combination.alt) trigger += "ALT+";
    if (combination.shift) trigger += "SHIFT+";
    if (combination.super) trigger += "LOGO+";
    return trigger + *keysym;
}

struct ShortcutPortal::Native {
    Options options;
    std::function<void(std::string_view)> activated;
    std::function<void(State)> changed;
    State state = State::asking;
    std::string why;
    std::string last_failure;  // of the latest binding, for a debugger's eyes
    OwnedCancellable cancellable{g_cancellable_new()};
    gio::ObjectRef<GDBusConnection> bus;
    OwnedSubscription activated_signal;
    // The one request whose Response is awaited, and the session it belongs to.
    OwnedSubscription response_signal;
    std::string session;  // the live session's handle; empty for none
    std::vector<Shortcut> wanted;
    std::optional<std::vector<Shortcut>> bound;  // what the live session holds (or is binding)

    int patience_ms() const { return static_cast<int>(options.patience.count()); }

    void settle(State reached, std::string reason = {})
    {
        state = reached;
        why = std::move(reason);
        if (changed) changed(state);
    }

    // A call whose reply comes to `done(self, reply or error)`; never after the portal is gone.
    using Done = void (*)(Native& self, GVariant* reply, GError* failure);
    void call(const char* path, const char* interface, const char* method, GVariant* parameters,
              const GVariantType* reply_type, int timeout_ms, Done done)
    {
        struct Pending {
            Native* self;
            Done done;
        };
        g_dbus_connection_call(
            bus.get(), portal_name, path, interface, method, parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, timeout_ms,
            cancellable.get(),
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                gio::ErrorSlot failure;
                OwnedVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, failure.out()));
                // A cancelled call belongs to a portal that is gone.
                if (failure.get() && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
                pending->done(*pending->self, reply.get(), const_cast<GError*>(failure.get()));
            },
            new Pending{this, done});
    }

    void start()
    {
        std::string address = options.bus_address;
        if (address.empty()) {
            gio::ErrorSlot failure;
            gio::OwnedChars found(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
            if (!found) return settle(State::unavailable, "no session bus: " + failure.message("unknown"));
            address = found.get();
        }
        // A connection of our own: the portal takes the app id only before the
        // connection's first portal call, and the toolkit's may have made one.
        g_dbus_connection_new_for_address(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                gio::ErrorSlot failure;
                GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, failure.out());
                if (failure.get() && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
                auto& self = *static_cast<Native*>(data);
                if (!connection)
                    return self.settle(State::unavailable, "no session bus: " + failure.message("unknown"));
                self.bus = gio::ObjectRef<GDBusConnection>::adopt(connection);
                self.register_app();
            },
            this);
    }

    void register_app()
    {
        call(portal_path, registry_interface, "Register", g_variant_new("(sa{sv})", options.app_id.c_str(), nullptr),
             nullptr, patience_ms(), [](Native& self, GVariant*, GError* failure) {
                 // An older portal has no registry and finds the app by other means; no
                 // portal at all, or one that does not answer, ends it here.
                 if (failure && (g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                                 g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                                 g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                                 g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)))
                     return self.settle(State::unavailable, std::string("no desktop portal: ") + failure->message);
                 self.check_version();
             });
    }

    void check_version()
    {
        call(portal_path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"), patience_ms(),
             [](Native& self, GVariant*, GError* failure) {
                 if (failure)
                     return self.settle(State::unavailable,
                                        std::string("the desktop portal has no global shortcuts: ") + failure->message);
                 self.activated_signal = OwnedSubscription(Subscription{
                     self.bus.get(), g_dbus_connection_signal_subscribe(
                                         self.bus.get(), portal_name, shortcuts_interface, "Activated", portal_path,
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_activated, &self, nullptr)});
                 self.settle(State::available);
                 self.bind_wanted();
             });
    }

    static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data)
    {
        auto& self = *static_cast<Native*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        // Only the live session's shortcuts open anything: an old session's id may name a
        // hub that has another combination by now.
        if (self.session.empty() || self.session != session || !self.activated) return;
        const std::string hub(id);
        self.activated(hub);
    }

    void close_session()
    {
        response_signal.reset();
        if (session.empty()) return;
        g_dbus_connection_call(bus.get(), portal_name, session.c_str(), session_interface, "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, patience_ms(), nullptr, nullptr, nullptr);
        session.clear();
    }

    // Where the portal will answer the request made with `token` on this connection.
    std::string request_path(const std::string& token) const
    {
        std::string sender = g_dbus_connection_get_unique_name(bus.get()) + 1;  // without the ':'
        for (char& c : sender)
            if (c == '.') c = '_';
        return std::string(portal_path) + "/request/" + sender + "/" + token;
    }

    // Hears the Response to the request about to be made with `token`: subscribed before
    // the call, so that a quick answer is not missed.
    void await_response(const std::string& token, GDBusSignalCallback callback)
    {
        response_signal = OwnedSubscription(Subscription{
            bus.get(), g_dbus_connection_signal_subscribe(bus.get(), portal_name, request_interface, "Response",
                                                          request_path(token).c_str(), nullptr,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr)});
    }

    void bind_wanted()
    {
        if (state != State::available || (bound && *bound == wanted)) return;
        close_session();
        bound = wanted;
        if (wanted.empty()) return;
        const std::string token = new_token();
        await_response(token, on_session_created);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        const std::string session_token = new_token();
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        call(portal_path, shortcuts_interface, "CreateSession", g_variant_new("(a{sv})", &options),
             G_VARIANT_TYPE("(o)"), patience_ms(), [](Native& self, GVariant*, GError* failure) {
                 if (failure) self.fail_binding(std::string("the portal made no session: ") + failure->message);
             });
    }

    void fail_binding(std::string reason)
    {
        response_signal.reset();
        last_failure = std::move(reason);
        // The next change tries again.
        bound.reset();
    }

    static bool read_response(GVariant* parameters, guint32& code, GVariant*& results)
    {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return false;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        return true;
    }

    static void on_session_created(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer data)
    {
        auto& self = *static_cast<Native*>(data);
        self.response_signal.reset();
        guint32 code = 2;
        GVariant* raw = nullptr;
        if (!read_response(parameters, code, raw)) return self.fail_binding("the portal's answer did not read");
        const OwnedVariant results(raw);
        const gchar* handle = nullptr;
        // The handle is an object path the portal sends as a string.
        if (code != 0 ||
            !(g_variant_lookup(results.get(), "session_handle", "&s", &handle) ||
              g_variant_lookup(results.get(), "session_handle", "&o", &handle)) ||
            !g_variant_is_object_path(handle))
            return self.fail_binding("the portal refused a session (" + std::to_string(code) + ")");
        self.session = handle;
        self.bind_session();
    }

    void bind_session()
    {
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        for (const Shortcut& each : *bound) {
            GVariantBuilder details;
            g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(each.description.c_str()));
            g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                                  g_variant_new_string(each.preferred_trigger.c_str()));
            g_variant_builder_add(&shortcuts, "(sa{sv})", each.id.c_str(), &details);
        }
        const std::string token = new_token();
        await_response(token, on_bound);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        // The user answers a dialog here: no time limit but the bus's own.
        call(portal_path, shortcuts_interface, "BindShortcuts",
             g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options), G_VARIANT_TYPE("(o)"),
             patience_ms(), [](Native& self, GVariant*, GError* failure) {
                 if (failure) self.fail_binding(std::string("the portal bound nothing: ") + failure->message);
             });
    }

    static void on_bound(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer data)
    {
        auto& self = *static_cast<Native*>(data);
        self.response_signal.reset();
        guint32 code = 2;
        GVariant* raw = nullptr;
        if (!read_response(parameters, code, raw)) return;
        const OwnedVariant results(raw);
        // 1: the user said no. The session stays: what they did confirm still works, and
        // the same list is not put to them again until it changes.
        if (code != 0) {
            self.last_failure = "the desktop bound none (" + std::to_string(code) + ")";
            return;
        }
        // A desktop that cannot tell which program asks answers yes and binds nothing: a
        // portal without the app id registry, for a program outside a sandbox (KDE Plasma
        // 5.27 with xdg-desktop-portal 1.16). Its keys would never come; say so, so that
        // the user is pointed at the desktop's own shortcut settings instead.
        const OwnedVariant given(g_variant_lookup_value(results.get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
        if (given && g_variant_n_children(given.get()) == 0 && self.bound && !self.bound->empty()) {
            self.close_session();
            self.settle(State::unavailable, "the desktop's portal bound none of the shortcuts asked for");
        }
    }
};

ShortcutPortal::ShortcutPortal(Options options, std::function<void(std::string_view)> activated,
                               std::function<void(State)> changed)
    : m(std::make_unique<Native>())
{
    m->options = std::move(options);
    m->activated = std::move(activated);
    m->changed = std::move(changed);
    m->start();
}

ShortcutPortal::~ShortcutPortal()
{
    if (m->bus) m->close_session();
    m->activated_signal.reset();
    m->cancellable.reset();  // cancels every call still on its way
}

ShortcutPortal::State ShortcutPortal::state() const
{
    return m->state;
}

std::string ShortcutPortal::why_unavailable() const
{
    return m->why;
}

void ShortcutPortal::bind(std::vector<Shortcut> shortcuts)
{
    m->wanted = std::move(shortcuts);
    m->bind_wanted();
}

}  // namespace nimbrel::platform
