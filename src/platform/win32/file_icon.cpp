// A file's icon as Explorer shows it, from the shell's image factory.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>

#include "platform/win32/com.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/win32_services.hpp"

namespace nimbrel::platform::win32 {

namespace {
constexpr int icon_side = 128;
}

Result<RgbaImage> bitmap_pixels(HBITMAP bitmap_handle, int least_side)
{
    // Owned from here, so every way out below deletes it, after the screen's DC is given back.
    OwnedBitmap bitmap(bitmap_handle);
    BITMAP facts{};
    if (::GetObjectW(bitmap.get(), sizeof facts, &facts) == 0) return error("GetObjectW failed");
    const long width = facts.bmWidth;
    const long height = std::labs(facts.bmHeight);
    if (width <= 0 || height <= 0) return error("empty bitmap");
    // Some shells answer a blank bitmap far smaller than asked rather than failing.
    if (width < least_side || height < least_side) return error("bitmap smaller than asked");

    BITMAPINFO layout{};
    layout.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    layout.bmiHeader.biWidth = width;
    layout.bmiHeader.biHeight = -height;  // rows top to bottom, whatever the bitmap's own order
    layout.bmiHeader.biPlanes = 1;
    layout.bmiHeader.biBitCount = 32;
    layout.bmiHeader.biCompression = BI_RGB;
    RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    int rows = 0;
    {
        ScreenDc screen(::GetDC(nullptr));
        if (!screen) return error("GetDC failed");
        rows = ::GetDIBits(screen.get(), bitmap.get(), 0, static_cast<UINT>(height), image.pixels.data(), &layout,
                           DIB_RGB_COLORS);
    }
    bitmap.reset();
    if (rows == 0) return error("GetDIBits failed");
    // Blue, green, red, alpha to red, green, blue, alpha; alpha exactly as delivered.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    return image;
}

Result<RgbaImage> Win32Services::file_icon(std::string_view path)
{
    NIMBREL_CHECK(ensure_com());
    const std::wstring wide = widen(path);
    ComPtr<IShellItem> item;
    HRESULT result = ::SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_PPV_ARGS(item.out()));
    if (FAILED(result) || !item) {
        // A path that names nothing is told apart, so that no icon is kept for it.
        const bool missing = result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
                             result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        return error(missing ? ErrorKind::not_found : ErrorKind::failed, hresult_text(FAILED(result) ? result : E_FAIL));
    }
    ComPtr<IShellItemImageFactory> factory;
    result = item->QueryInterface(IID_PPV_ARGS(factory.out()));
    if (FAILED(result) || !factory) return error(hresult_text(FAILED(result) ? result : E_NOINTERFACE));
    HBITMAP bitmap = nullptr;
    result = factory->GetImage(SIZE{icon_side, icon_side}, SIIGBF_ICONONLY, &bitmap);
    if (FAILED(result)) return error(hresult_text(result));
    if (!bitmap) return error("no bitmap");
    return bitmap_pixels(bitmap, icon_side);
}

}  // namespace nimbrel::platform::win32
