#pragma once

// Owning holders for what GLib hands out: references to objects, errors, strings,
// sources and signal connections, so no code path can forget an unref, a free, a
// g_source_remove or a disconnect.

#include <glib-object.h>

#include <string>
#include <utility>

#include "support/handle.hpp"

namespace nimbrel::platform::gio {

// Holds one reference to a GObject (or an interface such as GIcon).
template <typename T>
class ObjectRef {
public:
    ObjectRef() = default;
    // Takes over a reference the caller already owns, as most GLib constructors give.
    static ObjectRef adopt(T* object) { return ObjectRef(object); }
    // Adds a reference to an object someone else owns, as getters give.
    static ObjectRef share(T* object)
    {
        if (object) g_object_ref(object);
        return ObjectRef(object);
    }
    // Takes over a floating reference (widgets) so that the holder owns a real one.
    static ObjectRef ref_sink(T* object)
    {
        if (object) g_object_ref_sink(object);
        return ObjectRef(object);
    }
    ObjectRef(const ObjectRef& other) : m_object(other.m_object)
    {
        if (m_object) g_object_ref(m_object);
    }
    ObjectRef(ObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ObjectRef& operator=(ObjectRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ObjectRef() { reset(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr)) g_object_unref(object);
    }

private:
    explicit ObjectRef(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

namespace detail {
inline void free_object_list(GSList* list)
{
    g_slist_free_full(list, g_object_unref);
}
inline void free_chars(char* text)
{
    g_free(text);
}
inline void free_memory(gpointer memory)
{
    g_free(memory);
}
inline void remove_source(guint id)
{
    g_source_remove(id);
}
}  // namespace detail

// A string GLib allocated for us.
using OwnedChars = Handle<char*, detail::free_chars>;
// Any other block GLib allocated for us, such as an array it filled.
template <typename T>
using OwnedMemory = Handle<T*, detail::free_memory>;
// A list that holds a reference to each of its objects, as GIO's getters of files give.
using OwnedObjectList = Handle<GSList*, detail::free_object_list>;
// A NULL-terminated list of such strings.
using OwnedStrv = Handle<char**, g_strfreev>;
using OwnedBytes = Handle<GBytes*, g_bytes_unref>;
using OwnedKeyFile = Handle<GKeyFile*, g_key_file_free>;
using OwnedMainLoop = Handle<GMainLoop*, g_main_loop_unref>;
using OwnedError = Handle<GError*, g_error_free>;
using OwnedOptionContext = Handle<GOptionContext*, g_option_context_free>;

// A GError out-parameter that frees itself.
class ErrorSlot {
public:
    GError** out() { return m_error.out(); }
    const GError* get() const { return m_error.get(); }
    std::string message(const char* otherwise) const { return m_error ? m_error->message : otherwise; }

private:
    OwnedError m_error;
};

// A timeout, idle or watch added to the main context. A callback that ends its own
// source by answering G_SOURCE_REMOVE first calls release() on the holder.
using Source = Handle<guint, detail::remove_source>;

// A handler connected to an object's signal; the object must outlive the holder.
struct SignalConnection {
    gpointer instance = nullptr;
    gulong id = 0;
    bool operator==(const SignalConnection&) const = default;
};

namespace detail {
inline void disconnect(SignalConnection connection)
{
    g_signal_handler_disconnect(connection.instance, connection.id);
}
}  // namespace detail

using Signal = Handle<SignalConnection, detail::disconnect>;

inline Signal connect(gpointer instance, const char* signal, GCallback callback, gpointer data)
{
    return Signal(SignalConnection{instance, g_signal_connect(instance, signal, callback, data)});
}

}  // namespace nimbrel::platform::gio
