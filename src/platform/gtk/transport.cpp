#include "platform/gtk/transport.hpp"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/gtk/native.hpp"
#include "platform/gtk/test_page_script.hpp"

namespace nimbrel::platform::gtk {

namespace {

// The backend's half of the injected script. postMessage answers with the host's reply
// text; answers that come later arrive through deliver().
constexpr std::string_view channel_template = R"JS((deliver) => {
  const handler = window.webkit.messageHandlers.nimbrel;
  // Taken now, so no later script can replace it and read the key.
  const postMessage = handler.postMessage.bind(handler);
  const key = @KEY@;
  return (text) => postMessage(key + text).then((reply) => { deliver(JSON.parse(reply)); });
})JS";

// Every reply value is made in the context of the message it answers. WebKit reads
// replies in its own shared context, the one it made the message in; a value from a
// context of ours runs a second JavaScript VM beside WebKit's, and WebKit drops and
// remakes its own after ten idle seconds: strings then cross VMs and the UI process's
// heap is corrupted ("Alloc bit not set") minutes into a session. So no reply is ever
// made outside the handler either: an answer that comes later (the file dialog) goes
// to the page as a message, and the reply only says which one to wait for.
void send(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& text)
{
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(jsc_value_get_context(message), text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

gboolean on_request(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data)
{
    // A command may close this very window: the content manager stays alive until the
    // handler is over, and nothing of `entry` is used after the command.
    const auto keep_content = GObjectPtr<WebKitUserContentManager>::share(content);
    auto* entry = static_cast<WindowEntry*>(data);
    const char* uri = entry->view ? webkit_web_view_get_uri(entry->view) : nullptr;
    const std::string label = entry->window_spec.label, document = uri ? uri : "";
    GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : g_strdup(""));
    const auto received = strip_frame_key(text.get(), entry->frame_key);
    HostEvents* events = entry->owner->events;
    // The page's own scripts are running: what it was sent while it loaded goes now.
    if (received.top_frame) entry->owner->windows.page_ready(*entry);
    if (!events) {
        webkit_script_message_reply_return_error_message(reply, "The host is not listening");
        return TRUE;
    }
    send(reply, message, events->on_page_message({label, document, received.top_frame, received.text}));
    return TRUE;
}

}  // namespace

std::string new_frame_key()
{
    std::uint8_t bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const auto got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    std::string key;
    for (const auto byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        key += hex;
    }
    return key;
}

std::string channel_script(std::string_view frame_key)
{
    std::string channel(channel_template);
    channel.replace(channel.find("@KEY@"), 5, "\"" + std::string(frame_key) + "\"");
    return channel;
}

Received strip_frame_key(std::string_view message, std::string_view frame_key)
{
    if (frame_key.empty() || !message.starts_with(frame_key)) return {message, false};
    return {message.substr(frame_key.size()), true};
}

void install_transport(GtkDesktop::Native& native, WindowEntry& entry)
{
    WebKitUserContentManager* content = entry.content.get();
    static const char* const own_page[] = {"nimbrel://app/*", nullptr};
    entry.frame_key = new_frame_key();
    // The script is the host's; a desktop that has none yet gives its pages no way to call.
    if (native.events) {
        const std::string source =
            native.events->page_script(entry.window_spec.label, channel_script(entry.frame_key), page_facts);
        auto script = UserScriptPtr(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_page,
                                                           nullptr));
        webkit_user_content_manager_add_script(content, script.get());
    }
    if (const auto extra = test_page_script()) {
        auto added = UserScriptPtr(webkit_user_script_new(extra->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, own_page, nullptr));
        webkit_user_content_manager_add_script(content, added.get());
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "nimbrel", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::nimbrel", G_CALLBACK(on_request), &entry);
}

}  // namespace nimbrel::platform::gtk
