// SHA-256 and Base64 from GLib.
#include <glib.h>

#include "platform/linux/glib_handles.hpp"
#include "port/port.hpp"

namespace nimbrel::platform {

std::string sha256_hex(std::string_view bytes)
{
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                    &g_checksum_free);
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    // GLib gives the digest as lower-case hexadecimal, two digits per byte.
    return g_checksum_get_string(checksum.get());
}

std::string base64_encode(std::string_view bytes)
{
    const gio::OwnedChars text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return text.get();
}

}  // namespace nimbrel::platform
