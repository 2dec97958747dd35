/*
 * Turns PNG bytes and Base64 text back into data that tests can inspect. Each function works alone
 * and reports failure through its result, an empty optional or an empty string, so the caller has
 * to check it.
 */
#pragma once

// The Windows side of testing/png_reading.hpp: PNG files decoded by WIC to straight
// RGBA, Base64 decoded by CryptoAPI.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shlwapi.h>
#include <wincodec.h>
#include <wincrypt.h>

#include <optional>
#include <string>
#include <string_view>

#include "port/port.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/handle.hpp"

namespace nimbrel::testing {

inline std::optional<platform::RgbaImage> decode_png(std::string_view bytes)
{
    using platform::win32::ComPtr;
    // COM has to be ready on the calling thread before the factory can be created.
    if (!platform::win32::ensure_com()) return std::nullopt;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out()))))
        return std::nullopt;
    ComPtr<IStream> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    ComPtr<IWICBitmapDecoder> decoder;
    if (!stream || FAILED(factory->CreateDecoderFromStream(stream.get(), &GUID_ContainerFormatPng,
                                                           WICDecodeMetadataCacheOnDemand, decoder.out())))
        return std::nullopt;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out()))) return std::nullopt;
    // Straight BGRA, converted to RGBA below; the converter never premultiplies it.
    ComPtr<IWICFormatConverter> converter;
    // Asking for one fixed format means that palette, grey or 24-bit files also arrive as four
    // bytes per pixel, which the sizes below rely on.
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height))) return std::nullopt;
    platform::RgbaImage image{width, height, {}};
    // Widened before multiplying, so that the product is not computed in 32 bits where size_t is
    // larger.
    image.pixels.resize(std::size_t{width} * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.pixels.size()), image.pixels.data())))
        return std::nullopt;
    // Swapping bytes 0 and 2 of each pixel turns B, G, R, A into R, G, B, A.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    return image;
}

inline std::string decode_base64(const std::string& encoded)
{
    // Two passes: the first, without a buffer, only asks for the size; the second fills the
    // string. "TWFu" gives 3 bytes. Empty and undecodable input both end as an empty string.
    DWORD size = 0;
    if (encoded.empty() || !::CryptStringToBinaryA(encoded.data(), static_cast<DWORD>(encoded.size()),
                                                   CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return {};
    std::string bytes(size, '\0');
    if (!::CryptStringToBinaryA(encoded.data(), static_cast<DWORD>(encoded.size()), CRYPT_STRING_BASE64,
                                reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr))
        return {};
    // The second call has set size to the number of bytes written.
    bytes.resize(size);
    return bytes;
}

}  // namespace nimbrel::testing
