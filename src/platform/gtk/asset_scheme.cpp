// The page is served from the program itself under nimbrel://app/, with a content
// security policy that keeps it to its own files.
#include <libsoup/soup.h>

#include "port/assets.hpp"
#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

// No frames, forms, plugins or base address: the page needs none, and each would be a
// way for content that is not ours to run beside it.
constexpr const char* content_security_policy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; frame-src 'none'; "
    "form-action 'none'; base-uri 'none'; object-src 'none'";

void fail(WebKitURISchemeRequest* request, const std::string& text)
{
    const GErrorPtr failure(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
    webkit_uri_scheme_request_finish_error(request, failure.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!g_str_has_prefix(uri, page_origin)) {
        fail(request, std::string("not a page of the program: ") + uri);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const Asset* asset = find_asset(path ? path : "");
    if (!asset) {
        fail(request, std::string("no such page file: ") + (path ? path : ""));
        return;
    }
    // The bytes live as long as the program: the stream borrows them without a copy.
    auto stream = GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
    const std::string mime(asset->mime);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, page_scheme, on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so the page is a secure context; CORS-enabled, so its modules load.
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

}  // namespace nimbrel::platform::gtk
