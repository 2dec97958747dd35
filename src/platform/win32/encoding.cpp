// SHA-256 with CNG, Base64 with CryptoAPI, PNG with the Windows Imaging Component.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <bcrypt.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/port.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"

namespace nimbrel::platform {
using namespace win32;

namespace {

inline void close_algorithm(BCRYPT_ALG_HANDLE algorithm)
{
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
}
inline void destroy_hash(BCRYPT_HASH_HANDLE hash)
{
    ::BCryptDestroyHash(hash);
}
using Algorithm = Handle<BCRYPT_ALG_HANDLE, &close_algorithm>;
using Hash = Handle<BCRYPT_HASH_HANDLE, &destroy_hash>;

// The digest has no failure a caller could act on: without a SHA-256 provider the
// system itself is broken, so the program stops and says so.
[[noreturn]] void digest_unavailable(NTSTATUS status)
{
    std::fprintf(stderr, "nimbrel: SHA-256 is not available (status 0x%08lx)\n", static_cast<unsigned long>(status));
    std::abort();
}

}  // namespace

// Returns 64 lowercase hex characters. Empty input skips the loop and gives the digest of the
// empty message, which is a valid result and not an error.
std::string sha256_hex(std::string_view bytes)
{
    // Declared before the hash, so it is destroyed after it: the provider stays open as long as
    // the hash made from it.
    Algorithm algorithm;
    if (const NTSTATUS status = ::BCryptOpenAlgorithmProvider(algorithm.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        !BCRYPT_SUCCESS(status))
        digest_unavailable(status);
    Hash hash;
    // With no buffer given, CNG allocates the hash object itself and frees it in
    // BCryptDestroyHash. No secret is passed, so this is a plain hash and not an HMAC.
    if (const NTSTATUS status = ::BCryptCreateHash(algorithm.get(), hash.out(), nullptr, 0, nullptr, 0, 0);
        !BCRYPT_SUCCESS(status))
        digest_unavailable(status);
    // BCryptHashData takes at most 4 GiB at a time.
    while (!bytes.empty()) {
        // The size is narrowed to ULONG only once it is known to be at most 1 GiB. An input of 2.5
        // GiB goes in as 1, 1 and 0.5 GiB; the digest does not depend on how the input is split.
        const ULONG chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(bytes.size());
        // The API takes a non-const pointer but only reads the input, so the const_cast changes
        // nothing for the caller.
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        if (const NTSTATUS status = ::BCryptHashData(hash.get(), data, chunk, 0); !BCRYPT_SUCCESS(status))
            digest_unavailable(status);
        bytes.remove_prefix(chunk);
    }
    // BCryptFinishHash wants a buffer of exactly the digest's length, 32 bytes for SHA-256.
    unsigned char digest[32];
    if (const NTSTATUS status = ::BCryptFinishHash(hash.get(), digest, sizeof digest, 0); !BCRYPT_SUCCESS(status))
        digest_unavailable(status);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const unsigned char byte : digest) {
        // High half first: 0xa7 gives digits[10], 'a', then digits[7], '7'.
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

// An empty string comes back for empty input, for input over the limit and for a failed conversion
// alike, so a caller that must tell them apart has to check the input itself.
std::string base64_encode(std::string_view bytes)
{
    // Base64 turns 3 bytes into 4 characters, so the largest input accepted, 1,073,741,823 bytes,
    // gives 1,431,655,764 characters, which still fits a DWORD.
    if (bytes.empty() || bytes.size() > 0x3fffffffu) return {};
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const auto size = static_cast<DWORD>(bytes.size());
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // Without a buffer the call only answers the length needed, terminating zero included: 9 for 4
    // bytes of input, which encode to 8 characters.
    if (!::CryptBinaryToStringA(data, size, flags, nullptr, &length)) return {};
    std::string text(length, '\0');
    if (!::CryptBinaryToStringA(data, size, flags, text.data(), &length)) return {};
    // The length answered with a buffer leaves out the terminating zero.
    text.resize(length);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

Result<std::string> encode_png(const RgbaImage& image)
{
    // A zero width must be refused here also because row_bytes is a divisor below.
    if (image.width == 0 || image.height == 0) return error("empty image");
    if (image.width > 0x7fffffffu / 4 || image.height > 0x7fffffffu) return error("image too large");
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    // Dividing avoids a product that could overflow. A 2x2 image has rows of 8 bytes: 16 bytes
    // hold 2 rows and pass, 15 hold only 1 and are refused. Surplus bytes are accepted and left
    // out of the copy.
    if (image.pixels.size() / row_bytes < image.height) return error("Could not build icon image");
    // WritePixels takes the buffer size as a 32-bit UINT, so a larger total would be cut short by
    // the cast.
    if (row_bytes * image.height > 0xffffffffu) return error("image too large");

    // WIC's PNG encoder takes straight (not premultiplied) alpha as BGRA on every version.
    std::vector<BYTE> bgra(image.pixels.begin(), image.pixels.begin() + row_bytes * image.height);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);

    NIMBREL_CHECK(ensure_com());
    const auto failed = [](HRESULT result) { return error("PNG encoding failed: " + hresult_text(result)); };
    ComPtr<IWICImagingFactory> factory;
    HRESULT result =
        ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out()));
    if (FAILED(result)) return failed(result);
    // A memory stream that grows as the encoder writes. SHCreateMemStream reports failure only as
    // null, with no HRESULT, so one is supplied for the message.
    ComPtr<IStream> stream(::SHCreateMemStream(nullptr, 0));
    if (!stream) return failed(E_OUTOFMEMORY);
    ComPtr<IWICBitmapEncoder> encoder;
    // WIC fixes the order from here on: initialize the encoder, create and initialize the frame,
    // set size and format, write the pixels, then commit the frame before the encoder.
    if (result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()); FAILED(result))
        return failed(result);
    if (result = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache); FAILED(result)) return failed(result);
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (result = encoder->CreateNewFrame(frame.out(), options.out()); FAILED(result)) return failed(result);
    if (result = frame->Initialize(options.get()); FAILED(result)) return failed(result);
    if (result = frame->SetSize(image.width, image.height); FAILED(result)) return failed(result);
    // SetPixelFormat reads the wanted format from this variable and overwrites it with the one it
    // will use, so it cannot be a constant.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (result = frame->SetPixelFormat(&format); FAILED(result)) return failed(result);
    // The encoder may answer a format of its choosing; anything but ours would mangle the pixels.
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) return error("PNG encoding failed: no 32-bit BGRA format");
    // The stride is exactly row_bytes because the rows lie back to back without padding.
    result =
        frame->WritePixels(image.height, static_cast<UINT>(row_bytes), static_cast<UINT>(bgra.size()), bgra.data());
    if (FAILED(result)) return failed(result);
    if (result = frame->Commit(); FAILED(result)) return failed(result);
    if (result = encoder->Commit(); FAILED(result)) return failed(result);

    STATSTG facts{};
    if (result = stream->Stat(&facts, STATFLAG_NONAME); FAILED(result)) return failed(result);
    if (facts.cbSize.QuadPart > 0x7fffffff) return error("PNG encoding failed: too large");
    std::string bytes(static_cast<std::size_t>(facts.cbSize.QuadPart), '\0');
    // Writing has moved the stream's position, and Read starts from the current one, so it is set
    // back to the beginning first.
    if (result = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr); FAILED(result)) return failed(result);
    ULONG got = 0;
    if (result = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got); FAILED(result))
        return failed(result);
    // Read may succeed with fewer bytes than asked for; the string keeps only those that arrived.
    bytes.resize(got);
    return bytes;
}

}  // namespace nimbrel::platform
