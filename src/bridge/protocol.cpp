/*
 * Takes the text of a page's request, checks where it came from, parses it and routes it by its
 * kind to a command, a file dialog or the autostart setting. `handle` returns the reply at once;
 * for dialogs and slow commands that reply only promises a later answer, which a `LaterAnswer`
 * delivers through the desktop. The outbox ties these answers to the protocol and numbers them.
 */
#include "bridge/protocol.hpp"

#include "bridge/background_calls.hpp"
#include "bridge/file_dialog.hpp"
#include "bridge/later_outbox.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {

namespace {

using config::Json;

std::string answer_of(RequestId id, const Result<Json>& result)
{
    return result ? value_answer(id, *result) : error_answer(id, result.error());
}

}  // namespace

PageProtocol::PageProtocol(platform::Desktop& desktop, Invoke invoke)
    : m_desktop(desktop), m_invoke(std::move(invoke)), m_outbox(std::make_shared<LaterAnswer::Outbox>())
{
    m_outbox->desktop = &desktop;
}

PageProtocol::~PageProtocol()
{
    // Answers still pending share the outbox and may outlive this object; with the pointer cleared
    // they send nothing instead of using a desktop that may be gone.
    m_outbox->desktop = nullptr;
}

LaterAnswer PageProtocol::answer_later(std::string_view label, RequestId request_id, std::string& reply)
{
    // These numbers are the host's own, apart from the page's request ids, and start at 1. The
    // page learns the number from `reply`, so the caller must return that text.
    const std::uint64_t later = ++m_outbox->last_id;
    reply = later_reply(request_id, later);
    return LaterAnswer(m_outbox, std::string(label), later);
}

std::string PageProtocol::handle(const platform::PageMessage& message)
{
    // Functions bound to a page stay callable wherever it goes, so only our own page, and
    // only its top document, is heard.
    const std::string_view origin = m_desktop.page_origin();
    // The test for an empty origin is needed because every string starts with an empty one, so any
    // document would pass.
    if (origin.empty() || !message.document_uri.starts_with(origin))
        return error_answer(leading_id(message.text), "Calls are accepted only from the program's own page");
    if (!message.top_frame)
        return error_answer(leading_id(message.text), "Calls are accepted only from the window's top document");

    // Checked before parsing, so an oversized request costs no parse. The shift divides by
    // 1,048,576 and drops the rest: 5,500,000 bytes are shown as 5 MB.
    if (message.text.size() > max_request_bytes)
        return error_answer(leading_id(message.text), "A request may hold at most " +
                                                          std::to_string(max_request_bytes >> 20) + " MB; this one holds " +
                                                          std::to_string(message.text.size() >> 20) + " MB");
    // The one reading of the request: what follows works on its value.
    const auto read = config::read_json(message.text);
    if (!read) return error_answer(leading_id(message.text), "A request must be JSON: " + read.error());
    const Json& request = *read;
    RequestId id;
    // An id that is negative, fractional or a string is treated as none, and the answer then goes
    // out without one.
    if (const Json* given = config::find_member(request, "id"); given && given->is_number_unsigned())
        id = given->get<std::uint64_t>();
    const Json* kind = config::find_member(request, "kind");
    if (!kind || !kind->is_string()) return error_answer(id, "A request needs a kind");
    const std::string& what = kind->get_ref<const std::string&>();
    static const Json no_body;
    const Json* body = config::find_member(request, "body");
    if (!body) body = &no_body;

    if (what == "invoke") return answer_invoke(message.label, id, *body);
    if (what == "dialog") return answer_dialog(message.label, id, *body);
    if (what == "autostart") return answer_autostart(id, *body);
    return error_answer(id, "Unknown request " + what);
}

std::string PageProtocol::answer_invoke(std::string_view label, RequestId id, const Json& body)
{
    const Json* command = config::find_member(body, "cmd");
    if (!command || !command->is_string()) return error_answer(id, "An invoke needs a cmd");
    static const Json no_arguments = Json::object();
    const Json* args = config::find_member(body, "args");
    // Lets a page call a command that takes no arguments without sending `args`, or with null.
    if (!args || args->is_null()) args = &no_arguments;
    const std::string& name = command->get_ref<const std::string&>();
    // Without background workers each command goes through `m_invoke` below and is answered in
    // this reply.
    if (const Command* slow = m_background ? find_command(name) : nullptr; slow && slow->run_anywhere) {
        std::string reply;
        // `reply` is filled while the arguments are evaluated, so it is complete before `start`
        // runs. `start` takes its own copy of the arguments, as the parsed request ends with
        // `handle`.
        m_background->start(*slow, *args, answer_later(label, id, reply));
        return reply;
    }
    return answer_of(id, m_invoke(name, *args));
}

std::string PageProtocol::answer_dialog(std::string_view label, RequestId id, const Json& body)
{
    if (asks_to_save(body)) return answer_save_dialog(label, id, body);
    auto options = dialog_options(body);
    // The next dialog opens where the user last found files.
    options.start_folder = *m_last_dialog_folder;
    std::string reply;
    // A `LaterAnswer` can't be copied, so it is shared to let the callback be. If the callback is
    // dropped without being called, the last owner's destructor still answers the page.
    auto answer = std::make_shared<LaterAnswer>(answer_later(label, id, reply));
    // Captures the shared folder and not `this`, so the callback doesn't depend on the protocol
    // still being there.
    m_desktop.choose_files(label, options,
                           [answer, multiple = options.multiple, last_folder = m_last_dialog_folder](auto chosen) {
        if (!chosen) return answer->reject(chosen.error());
        // After a choice of "/home/u/hubs/a.json" the next dialog starts in "/home/u/hubs"; an
        // empty choice leaves the folder as it was.
        if (!chosen->empty()) *last_folder = path_from_utf8(chosen->front()).parent_path();
        answer->resolve(chosen_paths(*chosen, multiple));
    });
    return reply;
}

std::string PageProtocol::answer_save_dialog(std::string_view label, RequestId id, const Json& body)
{
    auto options = save_dialog_options(body);
    // The same folder as for opening, so each kind of dialog follows the other.
    options.start_folder = *m_last_dialog_folder;
    std::string reply;
    auto answer = std::make_shared<LaterAnswer>(answer_later(label, id, reply));
    m_desktop.choose_save_path(label, options, [answer, last_folder = m_last_dialog_folder](auto chosen) {
        if (!chosen) return answer->reject(chosen.error());
        if (!chosen->empty()) *last_folder = path_from_utf8(chosen->front()).parent_path();
        answer->resolve(chosen_paths(*chosen, false));
    });
    return reply;
}

std::string PageProtocol::answer_autostart(RequestId id, const Json& body)
{
    const Json* action = config::find_member(body, "action");
    if (!action || !action->is_string()) return error_answer(id, "autostart needs an action");
    const std::string& what = action->get_ref<const std::string&>();
    if (what == "query") {
        const auto enabled = m_desktop.starts_at_sign_in();
        return enabled ? value_answer(id, *enabled) : error_answer(id, enabled.error());
    }
    if (what == "enable" || what == "disable") {
        const bool on = what == "enable";
        const auto done = m_desktop.set_start_at_sign_in(on);
        // Answers with the new setting, true after "enable" and false after "disable", just as
        // "query" would report it.
        return done ? value_answer(id, on) : error_answer(id, done.error());
    }
    return error_answer(id, "Unknown autostart action " + what);
}

}  // namespace nimbrel::bridge
