#pragma once

// One idiom for every handle Windows gives us: the value and the function that gives
// it back, so nothing in the logic releases anything by hand.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <objbase.h>

#include <utility>

namespace nimbrel::platform::win32 {

// Owns `T` and calls `Release` on it once; a null value owns nothing.
template <typename T, auto Release>
class Handle {
public:
    Handle() = default;
    explicit Handle(T value) : m_value(value) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_value(std::exchange(other.m_value, T{})) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.m_value, T{}));
        return *this;
    }

    T get() const { return m_value; }
    explicit operator bool() const { return m_value != T{}; }
    // For functions that answer through a pointer: whatever was owned is released first.
    T* out()
    {
        reset();
        return &m_value;
    }
    void reset(T value = T{})
    {
        if (m_value != T{}) Release(m_value);
        m_value = value;
    }
    T release() { return std::exchange(m_value, T{}); }
    T operator->() const { return m_value; }

private:
    T m_value{};
};

inline void close_handle(HANDLE handle)
{
    ::CloseHandle(handle);
}
inline void close_key(HKEY key)
{
    ::RegCloseKey(key);
}
inline void delete_gdi_object(HGDIOBJ object)
{
    ::DeleteObject(object);
}
inline void release_screen_dc(HDC dc)
{
    ::ReleaseDC(nullptr, dc);
}
inline void free_co_task_memory(void* memory)
{
    ::CoTaskMemFree(memory);
}
inline void destroy_window(HWND window)
{
    ::DestroyWindow(window);
}
inline void destroy_menu(HMENU menu)
{
    ::DestroyMenu(menu);
}
inline void destroy_icon(HICON icon)
{
    ::DestroyIcon(icon);
}
template <typename Interface>
void release_com(Interface* object)
{
    object->Release();
}

using OwnedHandle = Handle<HANDLE, &close_handle>;
using OwnedKey = Handle<HKEY, &close_key>;
using OwnedBitmap = Handle<HBITMAP, &delete_gdi_object>;
using OwnedWindow = Handle<HWND, &destroy_window>;
using OwnedMenu = Handle<HMENU, &destroy_menu>;
using OwnedIcon = Handle<HICON, &destroy_icon>;  // not for shared icons from LoadIcon
using OwnedRegion = Handle<HRGN, &delete_gdi_object>;
using ScreenDc = Handle<HDC, &release_screen_dc>;  // from GetDC(nullptr)
using CoTaskString = Handle<wchar_t*, &free_co_task_memory>;
template <typename Interface>
using ComPtr = Handle<Interface*, &release_com<Interface>>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null.
inline OwnedHandle file_handle(HANDLE handle)
{
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace nimbrel::platform::win32
