/*
 * Registers the interfaces described in portal_xml on a bus connection and serves them from one
 * handler, on_call, which picks the answer by method name and records the call. CreateSession and
 * BindShortcuts answer in two steps: the reply carries only the path of a request, and the result
 * follows as a Response signal on that path, sent from an idle callback. Both the handler and that
 * callback need a running GLib main loop. Tests read the recorded calls and session paths, and
 * pass a session path back to activate to report a press.
 */
#pragma once

// A stand-in for the desktop's portal, for tests: owns org.freedesktop.portal.Desktop on
// a bus and answers the registry and GlobalShortcuts as xdg-desktop-portal does, writing
// down each call; it can report a shortcut pressed. Kinds: a full portal, one without
// global shortcuts, and one that never answers.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::testing {

// GDBus checks incoming arguments and returned values against these signatures, so a change here
// must be matched in the format strings of on_call. The signal's signature must likewise agree
// with what emit builds.
inline constexpr const char* portal_xml = R"xml(<node>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

// The desktop's side: owns the portal's name and answers as xdg-desktop-portal does,
// writing down each call.
class StandInPortal {
public:
    // `binds_nothing` answers a binding yes with no shortcut bound, as a desktop does that
    // cannot tell which program asks.
    enum class Kind { full, without_shortcuts, silent, binds_nothing };

    // Takes over `connection`, a message bus connection of its own.
    StandInPortal(GDBusConnection* connection, Kind kind) : m_kind(kind)
    {
        m_connection = connection;
        m_info = g_dbus_node_info_new_for_xml(portal_xml, nullptr);
        static const GDBusInterfaceVTable vtable{on_call, on_get_property, nullptr, {}};
        for (GDBusInterfaceInfo** each = m_info->interfaces; *each; ++each) {
            const std::string name = (*each)->name;
            // Sessions are objects of their own: CreateSession registers this interface at each
            // new session's path, so it has no place on the portal's object.
            if (name == "org.freedesktop.portal.Session") continue;
            // Left unregistered, the interface is unknown to callers, its version property
            // included, while the registry still answers.
            if (kind == Kind::without_shortcuts && name == "org.freedesktop.portal.GlobalShortcuts") continue;
            g_dbus_connection_register_object(m_connection, "/org/freedesktop/portal/desktop", *each, &vtable, this,
                                              nullptr, nullptr);
        }
        // Asked for after the objects are registered, so whoever sees the name appear finds them
        // already in place.
        GVariant* owned = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
    }
    ~StandInPortal()
    {
        // Calls a silent portal never answered are let go only here.
        for (auto* invocation : m_unanswered) g_object_unref(invocation);
        g_dbus_node_info_unref(m_info);
        // The bus drops a connection's names when it closes, so the portal's name is free again
        // for the next test without a release of its own.
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }

    // Reports the shortcut `id` of `session` pressed, as the desktop does.
    void activate(const std::string& session, const std::string& id) { emit(m_connection, session, id); }
    // Takes the connection as an argument, so the same signal can also come from one that does not
    // own the portal's name. `session` must be a valid object path, since it is sent as type "o".
    static void emit(GDBusConnection* from, const std::string& session, const std::string& id)
    {
        g_dbus_connection_emit_signal(from, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                      g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64{1},
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
        // Emitting only queues the signal; the flush writes it out before this returns.
        g_dbus_connection_flush_sync(from, nullptr, nullptr);
    }

    std::vector<std::string> calls;  // "Method argument…"
    // Object paths in the order the calls came. A closed session stays in `sessions` and is added
    // to `closed`.
    std::vector<std::string> sessions, closed;

private:
    // An absent key, or a value that is not a string, gives "". The lookup borrows the text from
    // `options`; the returned string is a copy and may outlive it.
    static std::string option(GVariant* options, const char* key)
    {
        const gchar* value = nullptr;
        return g_variant_lookup(options, key, "&s", &value) ? value : "";
    }
    // The caller's unique bus name as an element of an object path, where neither ':' nor '.' is
    // allowed: ":1.42" loses its colon and becomes "1_42".
    static std::string sender_element(GDBusMethodInvocation* invocation)
    {
        std::string sender = g_dbus_method_invocation_get_sender(invocation) + 1;
        for (char& c : sender)
            if (c == '.') c = '_';
        return sender;
    }
    void respond(const std::string& request, GVariant* results)
    {
        // After the method's reply, as the portal's Response always comes.
        struct Later {
            // Holds its own copy of the path and a reference to the results, because on_call has
            // returned by the time the callback runs.
            StandInPortal* self;
            std::string path;
            GVariant* results;
        };
        g_idle_add(
            [](gpointer data) {
                // Takes back ownership of the `new Later` below, so it is freed however the
                // callback ends.
                std::unique_ptr<Later> later(static_cast<Later*>(data));
                // Response code 0 is the portal's success; no kind here reports a refusal.
                g_dbus_connection_emit_signal(later->self->m_connection, nullptr, later->path.c_str(),
                                              "org.freedesktop.portal.Request", "Response",
                                              g_variant_new("(u@a{sv})", 0u, later->results), nullptr);
                // Each request gets one Response, so the callback runs once.
                return G_SOURCE_REMOVE;
            },
            new Later{this, request, g_variant_ref_sink(results)});
    }

    // Serves the portal's object and every session object. The method name alone decides, which
    // works because no two interfaces in portal_xml share one. GDBus turns away undeclared methods
    // and wrong argument types before they get here, so the chain needs no final else.
    static void on_call(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto& self = *static_cast<StandInPortal*>(data);
        const std::string name = method;
        if (self.m_kind == Kind::silent) {
            self.calls.push_back(name);
            // Held without a reply, so the caller is left waiting. Only the method's name is
            // recorded, without arguments.
            self.m_unanswered.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            return;
        }
        const std::string base = "/org/freedesktop/portal/desktop/";
        if (name == "Register") {
            const gchar* app_id = nullptr;
            g_variant_get(parameters, "(&sa{sv})", &app_id, nullptr);
            self.calls.push_back("Register " + std::string(app_id));
            // Null stands for an empty reply, as Register declares no out argument.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (name == "CreateSession") {
            GVariant* options = g_variant_get_child_value(parameters, 0);
            // Built from the caller's name and its own token, so the caller can work out the path
            // and listen for the Response before it calls. Sender ":1.42" with token "t1" gives
            // "/org/freedesktop/portal/desktop/request/1_42/t1".
            const std::string request =
                base + "request/" + sender_element(invocation) + "/" + option(options, "handle_token");
            const std::string session =
                base + "session/" + sender_element(invocation) + "/" + option(options, "session_handle_token");
            g_variant_unref(options);
            self.calls.push_back("CreateSession");
            self.sessions.push_back(session);
            static const GDBusInterfaceVTable session_vtable{on_call, nullptr, nullptr, {}};
            // Registered before the reply goes out, so a Close sent as soon as the session is
            // known finds its object.
            g_dbus_connection_register_object(
                self.m_connection, session.c_str(),
                g_dbus_node_info_lookup_interface(self.m_info, "org.freedesktop.portal.Session"), &session_vtable,
                &self, nullptr, nullptr);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
            // A string, as the portal sends it.
            g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
            self.respond(request, g_variant_builder_end(&results));
        } else if (name == "BindShortcuts") {
            const gchar* session = nullptr;
            GVariantIter* shortcuts = nullptr;
            GVariant* options = nullptr;
            // "&" borrows the session path from `parameters`, and the null skips the string
            // between shortcuts and options. The iterator and `options` are the handler's own and
            // are released below.
            g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, &options);
            std::string call = "BindShortcuts " + std::string(session);
            // The desktop answers with what it bound: each shortcut with the keys it took.
            GVariantBuilder bound;
            // The full type is given so that the array can be ended even with nothing in it, as
            // happens for binds_nothing.
            g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
            const gchar* id = nullptr;
            GVariant* details = nullptr;
            // The loop form releases `details` before each next step and at the end, so `continue`
            // is fine, but a `break` would leave the current one to be released by hand.
            while (g_variant_iter_loop(shortcuts, "(&s@a{sv})", &id, &details)) {
                const std::string trigger = option(details, "preferred_trigger");
                // Id "h1" with trigger "CTRL+1" and description "Work" adds " h1=CTRL+1 (Work)".
                call += " " + std::string(id) + "=" + trigger + " (" + option(details, "description") + ")";
                // Skipped after the call text is extended: the record shows what was asked, the
                // answer that nothing was bound.
                if (self.m_kind == Kind::binds_nothing) continue;
                GVariantBuilder taken;
                g_variant_builder_init(&taken, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&taken, "{sv}", "description",
                                      g_variant_new_string(option(details, "description").c_str()));
                // The wanted trigger comes back unchanged as the one taken; this desktop never
                // picks other keys.
                g_variant_builder_add(&taken, "{sv}", "trigger_description", g_variant_new_string(trigger.c_str()));
                // Adding `taken` by its address also ends that builder, so it needs no end or
                // clear of its own.
                g_variant_builder_add(&bound, "(sa{sv})", id, &taken);
            }
            g_variant_iter_free(shortcuts);
            const std::string request =
                base + "request/" + sender_element(invocation) + "/" + option(options, "handle_token");
            g_variant_unref(options);
            self.calls.push_back(call);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&bound));
            self.respond(request, g_variant_builder_end(&results));
        } else if (name == "Close") {
            // The object called is the session itself, so `path` is the one CreateSession
            // recorded.
            self.calls.push_back("Close " + std::string(path));
            self.closed.push_back(path);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                     GError**, gpointer)
    {
        // Also answered by a silent portal, which holds back only method calls. "version" is the
        // one property declared, so the null is never reached through GDBus.
        return std::string(property) == "version" ? g_variant_new_uint32(1) : nullptr;
    }

    Kind m_kind;
    GDBusConnection* m_connection = nullptr;
    // Kept for the portal's whole life: CreateSession looks up the Session interface in it for
    // each new session.
    GDBusNodeInfo* m_info = nullptr;
    std::vector<GDBusMethodInvocation*> m_unanswered;
};

}  // namespace nimbrel::testing
