#pragma once

#include <type_traits>
#include <utility>

namespace nimbrel {

// Owns one handle of a C library and gives it back with `release_handle` when the
// owner goes, so no path can forget a free, an unref, a close or a disconnect. `Null`
// is the value that holds nothing: nullptr, -1 for a file descriptor, 0 for a GLib
// source. Each system's folder names its handles with it (`using X = Handle<...>`).
// Reference-counted objects that are shared rather than owned alone (GObjects, COM
// interfaces) have holders of their own beside it.
template <typename T, auto release_handle, T Null = T{}>
class Handle {
public:
    Handle() = default;
    explicit Handle(T value) : m_value(value) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_value(std::exchange(other.m_value, Null)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.m_value, Null));
        return *this;
    }
    ~Handle() { reset(); }

    T get() const { return m_value; }
    explicit operator bool() const { return !(m_value == Null); }
    T operator->() const requires std::is_pointer_v<T> { return m_value; }

    // Gives the handle up without releasing it: to a new owner, or because it ended by
    // itself (a GLib source whose callback answered G_SOURCE_REMOVE).
    T release() { return std::exchange(m_value, Null); }
    void reset(T value = Null)
    {
        const T old = std::exchange(m_value, value);
        if (!(old == Null)) release_handle(old);
    }
    // Where a C function writes a new handle: the old one is released first.
    T* out()
    {
        reset();
        return &m_value;
    }

private:
    T m_value = Null;
};

}  // namespace nimbrel
