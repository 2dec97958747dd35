#include "platform/gtk/transport.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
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
  // Answers that come after the request's own reply (the file dialog), by id; one that
  // arrives before its promise is waiting is kept until it is.
  const waiting = new Map();
  const early = new Map();
  const text = (e) => (typeof e === 'string' ? e : String(e && e.message ? e.message : e));
  const settle = (answer) => {
    if (answer.ok) return answer.value;
    throw answer.error;
  };
  function later(id) {
    if (early.has(id)) {
      const answer = early.get(id);
      early.delete(id);
      return Promise.resolve(answer).then(settle);
    }
    return new Promise((resolve, reject) => waiting.set(id, { resolve, reject })).then(settle);
  }
  function request(kind, body) {
    let sent;
    try {
      sent = channel.postMessage(JSON.stringify({ kind, body: body === undefined ? null : body }));
    } catch (e) {
      return Promise.reject(text(e));
    }
    return Promise.resolve(sent).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok && typeof answer.later === 'number') return later(answer.later);
      return settle(answer);
    }, (e) => { throw text(e); });
  }
  function listen(fn) {
    const entry = { fn };
    listeners.add(entry);
    return () => { listeners.delete(entry); };
  }
  function deliver(message) {
    if (message && message.type === 'answer') {
      const pending = waiting.get(message.id);
      waiting.delete(message.id);
      if (pending) pending.resolve(message);
      else early.set(message.id, message);
      return;
    }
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

// Hands a later answer to the page in `view`, if that view still shows our page.
void answer_later(WebKitWebView* view, std::uint64_t id, const std::string& value_json)
{
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !g_str_has_prefix(uri, page_origin)) return;
    deliver_to_view(view, "{\"type\":\"answer\",\"id\":" + std::to_string(id) + ",\"ok\":true,\"value\":" +
                              value_json + "}");
}

// A view that may be gone by the time a later answer is ready.
struct WeakView {
    explicit WeakView(WebKitWebView* view) { g_weak_ref_init(&ref, view); }
    WeakView(const WeakView&) = delete;
    WeakView& operator=(const WeakView&) = delete;
    ~WeakView() { g_weak_ref_clear(&ref); }
    GObjectPtr<WebKitWebView> get()
    {
        return GObjectPtr<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&ref)));
    }
    GWeakRef ref;
};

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

gboolean on_request(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data)
{
    // A command may close this very window: the content manager stays alive until the
    // handler is over, and nothing of `entry` is used after the command.
    const auto keep_content = GObjectPtr<WebKitUserContentManager>::share(content);
    auto* entry = static_cast<WindowEntry*>(data);
    const char* uri = entry->view ? webkit_web_view_get_uri(entry->view) : nullptr;
    if (!uri || !g_str_has_prefix(uri, page_origin)) {
        send(reply, message, reply_error("Calls are accepted only from the program's own page"));
        return TRUE;
    }
    if (!jsc_value_is_string(message)) {
        send(reply, message, reply_error("A request must be JSON text"));
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(message));
    auto request = parse_page_request(text.get());
    if (!request) {
        send(reply, message, reply_error(request.error()));
        return TRUE;
    }
    if (request->kind == "invoke") {
        auto call = parse_invocation(request->body_json);
        if (!call) {
            send(reply, message, reply_error(call.error()));
        } else if (!entry->owner->events) {
            send(reply, message, reply_error("Command " + call->command + " not found"));
        } else {
            const auto answer = entry->owner->events->on_command(call->command, call->args_json);
            send(reply, message, answer.ok ? reply_value(answer.text) : reply_error(answer.text));
        }
    } else if (request->kind == "autostart") {
        send(reply, message, answer_autostart(request->body_json));
    } else if (request->kind == "dialog") {
        const std::uint64_t id = ++entry->owner->last_answer_id;
        auto view = std::make_shared<WeakView>(entry->view);
        open_file_dialog(*entry, request->body_json, [view, id](std::string chosen) {
            if (auto alive = view->get()) answer_later(alive.get(), id, chosen);
        });
        send(reply, message, reply_later(id));
    } else {
        send(reply, message, reply_error("Unknown request " + request->kind));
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

std::string reply_later(std::uint64_t id)
{
    return "{\"ok\":true,\"later\":" + std::to_string(id) + "}";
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
    // End-to-end tests drive the real pages through this transport with a script of
    // their own, at a pace no pointer could keep.
    if (const char* test_script = g_getenv("NIMBREL_TEST_SCRIPT"); test_script && *test_script) {
        gchar* extra = nullptr;
        if (g_file_get_contents(test_script, &extra, nullptr, nullptr)) {
            WebKitUserScript* added =
                webkit_user_script_new(extra, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, own_page, nullptr);
            webkit_user_content_manager_add_script(content, added);
            webkit_user_script_unref(added);
            g_free(extra);
        }
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "nimbrel", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::nimbrel", G_CALLBACK(on_request), &entry);
}

}  // namespace nimbrel::platform::gtk
