#pragma once

// Owning holders for the GLib handles the backend keeps: a reference on a GObject, a
// GError, a g_malloc'd string. No logic calls g_object_unref or g_free by hand.

#include <glib-object.h>

#include <string>
#include <utility>

namespace nimbrel::platform::gtk {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (the result of a *_new call).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own to a borrowed object.
    static GObjectPtr ref(T* object)
    {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }
    // Takes over a floating reference (widgets) so the holder owns a real one.
    static GObjectPtr ref_sink(T* object)
    {
        if (object) g_object_ref_sink(object);
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object)
    {
        if (m_object) g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr)) g_object_unref(object);
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// A GError out-parameter that frees itself: `call(..., error.out())`.
class GErrorHolder {
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder()
    {
        if (m_error) g_error_free(m_error);
    }
    GError** out() { return &m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    std::string message() const { return m_error ? m_error->message : std::string(); }

private:
    GError* m_error = nullptr;
};

// A string allocated with g_malloc, freed with g_free.
class GCharPtr {
public:
    explicit GCharPtr(char* text = nullptr) : m_text(text) {}
    GCharPtr(const GCharPtr&) = delete;
    GCharPtr& operator=(const GCharPtr&) = delete;
    GCharPtr(GCharPtr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    ~GCharPtr() { g_free(m_text); }
    const char* get() const { return m_text; }
    explicit operator bool() const { return m_text != nullptr; }

private:
    char* m_text = nullptr;
};

}  // namespace nimbrel::platform::gtk
