#pragma once

// Windows's handles, each named with the one owner every system's handles have
// (support/handle.hpp): the value and the function that gives it back, so nothing in
// the logic releases anything by hand.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <objbase.h>

#include "support/handle.hpp"

namespace nimbrel::platform::win32 {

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
