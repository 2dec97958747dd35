#pragma once

// Owning holders for GLib's reference-counted objects, errors and strings, so no
// code path can forget an unref or a free.

#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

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

// A GError out-parameter that frees itself.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() { g_clear_error(&m_error); }

    GError** out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    const GError* get() const { return m_error; }
    std::string message(const char* otherwise) const { return m_error ? m_error->message : otherwise; }

private:
    GError* m_error = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
// A string GLib allocated for us.
using OwnedChars = std::unique_ptr<char, GFreeDeleter>;

struct StrvDeleter {
    void operator()(char** strings) const { g_strfreev(strings); }
};
using OwnedStrv = std::unique_ptr<char*, StrvDeleter>;

}  // namespace nimbrel::platform::gio
