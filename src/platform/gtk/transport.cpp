#include "platform/gtk/transport.hpp"

#include <nlohmann/json.hpp>

#include <memory>

#include "platform/gtk/autostart.hpp"
#include "platform/gtk/native.hpp"

namespace nimbrel::platform::gtk {

namespace {

using nlohmann::json;

constexpr std::string_view script_template = R"JS((() => {
  'use strict';
  if (window.__nimbrel) return;
  const label = @LABEL@;
  const channel = window.webkit.messageHandlers.nimbrel;
  const listeners = new Set();
  const text = (e) => (typeof e === 'string' ? e : String(e && e.message ? e.message : e));
  function request(kind, body) {
    let sent;
    try {
      sent = channel.postMessage(JSON.stringify({ kind, body: body === undefined ? null : body }));
    } catch (e) {
      return Promise.reject(text(e));
    }
    return Promise.resolve(sent).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    }, (e) => { throw text(e); });
  }
  function listen(fn) {
    const entry = { fn };
    listeners.add(entry);
    return () => { listeners.delete(entry); };
  }
  function deliver(message) {
    for (const entry of Array.from(listeners)) {
      if (!listeners.has(entry)) continue;
      try { entry.fn(message); } catch (e) { setTimeout(() => { throw e; }); }
    }
  }
  Object.defineProperty(window, '__nimbrel', {
    value: Object.freeze({ label, request, listen, deliver }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

// A reply outlives the handler when the answer comes later (the file dialog).
struct ReplyDeleter {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyDeleter>;

// The context in which every reply value is made. It lives as long as the process:
// a second JSC context made after the first was released crashes WebKit when it
// serialises a reply (seen with two desktops in one test process), so exactly one is
// ever made and it is never released.
JSCContext* reply_context()
{
    static JSCContext* const context = jsc_context_new();
    return context;
}

void send(WebKitScriptMessageReply* reply, const std::string& text)
{
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(reply_context(), text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

std::string answer_autostart(std::string_view body_json)
{
    const json body = json::parse(body_json, nullptr, false);
    const json* action = body.is_object() && body.contains("action") ? &body["action"] : nullptr;
    if (!action || !action->is_string()) return reply_error("autostart needs an action");
    const auto entry = autostart_entry_path();
    if (!entry) return reply_error(entry.error());
    const std::string& what = action->get_ref<const std::string&>();
    if (what == "query") {
        auto enabled = autostart_enabled(*entry);
        return enabled ? reply_value(*enabled ? "true" : "false") : reply_error(enabled.error());
    }
    if (what == "enable" || what == "disable") {
        Result<void> done = what == "enable" ? enable_autostart(*entry, current_program()) : disable_autostart(*entry);
        return done ? reply_value(what == "enable" ? "true" : "false") : reply_error(done.error());
    }
    return reply_error("Unknown autostart action " + what);
}

gboolean on_request(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* entry = static_cast<WindowEntry*>(data);
    const char* uri = entry->view ? webkit_web_view_get_uri(entry->view) : nullptr;
    if (!uri || !g_str_has_prefix(uri, page_origin)) {
        send(reply, reply_error("Calls are accepted only from the program's own page"));
        return TRUE;
    }
    if (!jsc_value_is_string(message)) {
        send(reply, reply_error("A request must be JSON text"));
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(message));
    auto request = parse_page_request(text.get());
    if (!request) {
        send(reply, reply_error(request.error()));
        return TRUE;
    }
    if (request->kind == "invoke") {
        auto call = parse_invocation(request->body_json);
        if (!call) {
            send(reply, reply_error(call.error()));
        } else if (!entry->owner->events) {
            send(reply, reply_error("Command " + call->command + " not found"));
        } else {
            // The command may close this very window; nothing of `entry` is used after it.
            const auto answer = entry->owner->events->on_command(call->command, call->args_json);
            send(reply, answer.ok ? reply_value(answer.text) : reply_error(answer.text));
        }
    } else if (request->kind == "autostart") {
        send(reply, answer_autostart(request->body_json));
    } else if (request->kind == "dialog") {
        auto held = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply), ReplyDeleter{});
        open_file_dialog(*entry, request->body_json,
                         [held](std::string chosen) { send(held.get(), reply_value(chosen)); });
    } else {
        send(reply, reply_error("Unknown request " + request->kind));
    }
    return TRUE;
}

}  // namespace

std::string transport_script(std::string_view label)
{
    std::string script(script_template);
    script.replace(script.find("@LABEL@"), 7, json_string(label));
    return script;
}

Result<PageRequest> parse_page_request(std::string_view text)
{
    const json request = json::parse(text, nullptr, false);
    if (!request.is_object() || !request.contains("kind") || !request["kind"].is_string())
        return error("A request needs a kind");
    PageRequest parsed;
    parsed.kind = request["kind"].get<std::string>();
    parsed.body_json = request.contains("body") ? request["body"].dump() : "null";
    return parsed;
}

Result<Invocation> parse_invocation(std::string_view body_json)
{
    const json body = json::parse(body_json, nullptr, false);
    if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) return error("An invoke needs a cmd");
    Invocation call;
    call.command = body["cmd"].get<std::string>();
    const json& args = body.contains("args") ? body["args"] : json();
    call.args_json = args.is_null() ? "{}" : args.dump(-1, ' ', false, json::error_handler_t::replace);
    return call;
}

std::string reply_value(std::string_view value_json)
{
    return "{\"ok\":true,\"value\":" + std::string(value_json) + "}";
}

std::string reply_error(std::string_view text)
{
    return "{\"ok\":false,\"error\":" + json_string(text) + "}";
}

void install_transport(GtkDesktop::Native&, WindowEntry& entry)
{
    WebKitUserContentManager* content = entry.content.get();
    static const char* const own_page[] = {"nimbrel://app/*", nullptr};
    const std::string source = transport_script(entry.window_spec.label);
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_page, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "nimbrel", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::nimbrel", G_CALLBACK(on_request), &entry);
}

}  // namespace nimbrel::platform::gtk
