#include "bridge/protocol.hpp"

#include <cctype>

#include "bridge/background_calls.hpp"
#include "support/ignore.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {

// The injected script's text, compiled in from bridge/injected.js.
extern const unsigned char injected_script_source[];

namespace {

using config::Json;

// Pages read UTF-8 only; a byte that is not (in a path or a system's message) shows as
// U+FFFD rather than spoil the whole message.
std::string as_utf8(std::string_view text)
{
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : lead >> 5 == 0x6  ? 2
                                   : lead >> 4 == 0xE  ? 3
                                   : lead >> 3 == 0x1E ? 4
                                                       : 0;
        if (length && i + length <= text.size() && is_valid_utf8(text.substr(i, length))) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::vector<std::string> as_utf8(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    for (const auto& text : texts) out.push_back(as_utf8(text));
    return out;
}

std::string quoted(std::string_view text)
{
    std::string out;
    config::write_json_string(out, as_utf8(text));
    return out;
}

// Ids name requests in answers; a request we cannot read still gets its answer to the
// right call when its id came first, as the injected script writes it.
std::optional<std::uint64_t> leading_id(std::string_view text)
{
    constexpr std::string_view start = "{\"id\":";
    if (!text.starts_with(start)) return std::nullopt;
    std::uint64_t id = 0;
    std::size_t i = start.size(), digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 15; ++i, ++digits)
        id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (digits == 0 || i >= text.size() || (text[i] != ',' && text[i] != '}')) return std::nullopt;
    return id;
}

std::string id_text(std::optional<std::uint64_t> id)
{
    return id ? std::to_string(*id) : std::string("null");
}

std::string value_answer(std::optional<std::uint64_t> id, std::string_view value_json)
{
    return "{\"type\":\"answer\",\"id\":" + id_text(id) + ",\"ok\":true,\"value\":" + std::string(value_json) + "}";
}

std::string error_answer(std::optional<std::uint64_t> id, std::string_view text)
{
    return "{\"type\":\"answer\",\"id\":" + id_text(id) + ",\"ok\":false,\"error\":" + quoted(text) + "}";
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// What the page asks of the open dialog; anything it leaves out takes its default.
platform::FileDialogOptions dialog_options(const Json& body)
{
    platform::FileDialogOptions options;
    options.title = "Open";
    const Json* given = member(body, "options");
    if (!given) return options;
    if (const Json* title = member(*given, "title"); title && title->is_string())
        options.title = title->get<std::string>();
    if (const Json* multiple = member(*given, "multiple"); multiple && multiple->is_boolean())
        options.multiple = multiple->get<bool>();
    if (const Json* accept = member(*given, "acceptLabel"); accept && accept->is_string() && !accept->empty())
        options.accept_label = accept->get<std::string>();
    if (const Json* filters = member(*given, "filters"); filters && filters->is_array())
        for (const Json& filter : *filters) {
            if (!filter.is_object()) continue;
            platform::FileFilter made;
            if (const Json* name = member(filter, "name"); name && name->is_string())
                made.name = name->get<std::string>();
            if (const Json* extensions = member(filter, "extensions"); extensions && extensions->is_array())
                for (const Json& extension : *extensions)
                    if (extension.is_string()) made.extensions.push_back(extension.get<std::string>());
            options.filters.push_back(std::move(made));
        }
    return options;
}

// Past a JSON value that starts at `i` of text known to be valid; answers where it ends.
std::size_t skip_value(std::string_view text, std::size_t i)
{
    int depth = 0;
    do {
        const char c = text[i];
        if (c == '"') {
            for (++i; text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            --depth;
            ++i;
        } else if (depth > 0) {
            ++i;  // white space, commas, colons and plain values inside a container
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
                   !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
    } while (depth > 0 && i < text.size());
    return i;
}

std::size_t skip_space(std::string_view text, std::size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

}  // namespace

std::optional<std::string_view> member_text(std::string_view object_text, std::string_view key)
{
    std::size_t i = skip_space(object_text, 0);
    if (i >= object_text.size() || object_text[i] != '{') return std::nullopt;
    i = skip_space(object_text, i + 1);
    while (i < object_text.size() && object_text[i] == '"') {
        const std::size_t key_end = skip_value(object_text, i);
        const std::string_view raw_key = object_text.substr(i, key_end - i);
        bool same = raw_key.substr(1, raw_key.size() - 2) == key;
        if (!same && raw_key.find('\\') != std::string_view::npos) {
            // A key written with escapes: compare what it says.
            const auto decoded = config::read_json(raw_key);
            same = decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == key;
        }
        i = skip_space(object_text, skip_space(object_text, key_end) + 1);  // past the colon
        const std::size_t value_end = skip_value(object_text, i);
        if (same) return object_text.substr(i, value_end - i);
        i = skip_space(object_text, value_end);
        if (i < object_text.size() && object_text[i] == ',') i = skip_space(object_text, i + 1);
    }
    return std::nullopt;
}

std::string error_answer(std::string_view request_text, std::string_view error_text)
{
    return error_answer(leading_id(request_text), error_text);
}

std::string injected_script(std::string_view label, std::string_view channel, const PageFacts& facts)
{
    std::string script(reinterpret_cast<const char*>(injected_script_source));
    const auto replace = [&](std::string_view slot, std::string_view with) {
        const auto at = script.find(slot);
        if (at != std::string::npos) script.replace(at, slot.size(), with);
    };
    replace("/*@LABEL@*/null", quoted(label));
    replace("/*@CHANNEL@*/null", channel);
    replace("/*@FACTS@*/null", std::string("{\"idleAnimations\":") + (facts.idle_animations ? "true" : "false") + "}");
    return script;
}

std::string event_message(std::string_view name, std::string_view payload_json)
{
    return "{\"type\":\"event\",\"name\":" + quoted(name) +
           ",\"payload\":" + std::string(payload_json.empty() ? "null" : payload_json) + "}";
}

std::string drop_message(const Drop& drop)
{
    Json message = Json::object();
    message["type"] = "drop";
    message["phase"] = as_utf8(drop.phase);
    if (drop.paths) message["paths"] = as_utf8(*drop.paths);
    message["x"] = drop.x;
    message["y"] = drop.y;
    return config::write_json(message, config::Layout::compact);
}

// What every later answer shares with the protocol that promised it.
struct LaterAnswer::Outbox {
    platform::Desktop* desktop = nullptr;  // none once the protocol is gone
    std::uint64_t last_id = 0;
};

LaterAnswer::LaterAnswer(std::shared_ptr<Outbox> outbox, std::string label, std::uint64_t id)
    : m_outbox(std::move(outbox)), m_label(std::move(label)), m_id(id)
{
}

LaterAnswer::LaterAnswer(LaterAnswer&& other) noexcept
    : m_outbox(std::move(other.m_outbox)), m_label(std::move(other.m_label)), m_id(other.m_id)
{
}

LaterAnswer& LaterAnswer::operator=(LaterAnswer&& other) noexcept
{
    if (this != &other) {
        if (m_outbox) reject("The host gave no answer");
        m_outbox = std::move(other.m_outbox);
        m_label = std::move(other.m_label);
        m_id = other.m_id;
    }
    return *this;
}

LaterAnswer::~LaterAnswer()
{
    if (m_outbox) reject("The host gave no answer");
}

void LaterAnswer::resolve(std::string_view value_json)
{
    send(true, value_json);
}

void LaterAnswer::reject(std::string_view error_text)
{
    send(false, error_text);
}

void LaterAnswer::send(bool ok, std::string_view text)
{
    const auto outbox = std::move(m_outbox);
    if (!outbox || !outbox->desktop) return;
    const std::string message =
        "{\"type\":\"answer\",\"later\":" + std::to_string(m_id) +
        (ok ? ",\"ok\":true,\"value\":" + std::string(text) + "}" : ",\"ok\":false,\"error\":" + quoted(text) + "}");
    // The window may have closed meanwhile; then the answer has nowhere to go.
    ignore(outbox->desktop->deliver(m_label, message), "a closed window waits for no answer");
}

PageProtocol::PageProtocol(platform::Desktop& desktop, Invoke invoke)
    : m_desktop(desktop), m_invoke(std::move(invoke)), m_outbox(std::make_shared<LaterAnswer::Outbox>())
{
    m_outbox->desktop = &desktop;
}

PageProtocol::~PageProtocol()
{
    m_outbox->desktop = nullptr;
}

LaterAnswer PageProtocol::answer_later(std::string_view label, std::optional<std::uint64_t> request_id,
                                       std::string& reply)
{
    const std::uint64_t later = ++m_outbox->last_id;
    reply =
        "{\"type\":\"answer\",\"id\":" + id_text(request_id) + ",\"ok\":true,\"later\":" + std::to_string(later) + "}";
    return LaterAnswer(m_outbox, std::string(label), later);
}

std::string PageProtocol::handle(const platform::PageMessage& message)
{
    // Functions bound to a page stay callable wherever it goes, so only our own page, and
    // only its top document, is heard.
    const std::string_view origin = m_desktop.page_origin();
    if (origin.empty() || !message.document_uri.starts_with(origin))
        return error_answer(leading_id(message.text), "Calls are accepted only from the program's own page");
    if (!message.top_frame)
        return error_answer(leading_id(message.text), "Calls are accepted only from the window's top document");

    if (message.text.size() > max_request_bytes)
        return error_answer(leading_id(message.text), "A request may hold at most " +
                                                          std::to_string(max_request_bytes >> 20) + " MB; this one holds " +
                                                          std::to_string(message.text.size() >> 20) + " MB");
    const auto read = config::read_json(message.text);
    if (!read) return error_answer(leading_id(message.text), "A request must be JSON: " + read.error());
    const Json& request = *read;
    std::optional<std::uint64_t> id;
    if (const Json* given = member(request, "id"); given && given->is_number_unsigned())
        id = given->get<std::uint64_t>();
    const Json* kind = member(request, "kind");
    if (!kind || !kind->is_string()) return error_answer(id, "A request needs a kind");
    const std::string& what = kind->get_ref<const std::string&>();
    static const Json no_body;
    const Json* body = member(request, "body");
    if (!body) body = &no_body;

    if (what == "invoke") {
        const Json* command = member(*body, "cmd");
        if (!command || !command->is_string()) return error_answer(id, "An invoke needs a cmd");
        // The arguments go on as the text that arrived: the command reads them itself.
        std::string_view args = "{}";
        if (const Json* given = member(*body, "args"); given && !given->is_null()) {
            const auto body_text = member_text(message.text, "body");
            args = body_text ? member_text(*body_text, "args").value_or("{}") : "{}";
        }
        const std::string& name = command->get_ref<const std::string&>();
        if (const Command* slow = m_background ? find_command(name) : nullptr; slow && slow->run_anywhere) {
            std::string reply;
            m_background->start(*slow, std::string(args), answer_later(message.label, id, reply));
            return reply;
        }
        const auto answer = m_invoke(name, args);
        return answer.ok ? value_answer(id, answer.text) : error_answer(id, answer.text);
    }
    if (what == "dialog") return answer_dialog(message.label, id, *body);
    if (what == "autostart") return answer_autostart(id, *body);
    return error_answer(id, "Unknown request " + what);
}

std::string PageProtocol::answer_dialog(std::string_view label, std::optional<std::uint64_t> id, const Json& body)
{
    auto options = dialog_options(body);
    // The next dialog opens where the user last found files.
    options.start_folder = *m_last_dialog_folder;
    std::string reply;
    auto answer = std::make_shared<LaterAnswer>(answer_later(label, id, reply));
    m_desktop.choose_files(label, options,
                           [answer, multiple = options.multiple, last_folder = m_last_dialog_folder](auto chosen) {
        if (!chosen) return answer->reject(chosen.error());
        if (!chosen->empty()) *last_folder = path_from_utf8(chosen->front()).parent_path();
        // Cancelled: null; else one path, or every path when the page asked for several.
        Json value = nullptr;
        const auto paths = as_utf8(*chosen);
        if (!paths.empty()) value = multiple ? Json(paths) : Json(paths.front());
        answer->resolve(config::write_json(value, config::Layout::compact));
    });
    return reply;
}

std::string PageProtocol::answer_autostart(std::optional<std::uint64_t> id, const Json& body)
{
    const Json* action = member(body, "action");
    if (!action || !action->is_string()) return error_answer(id, "autostart needs an action");
    const std::string& what = action->get_ref<const std::string&>();
    if (what == "query") {
        const auto enabled = m_desktop.starts_at_sign_in();
        return enabled ? value_answer(id, *enabled ? "true" : "false") : error_answer(id, enabled.error());
    }
    if (what == "enable" || what == "disable") {
        const bool on = what == "enable";
        const auto done = m_desktop.set_start_at_sign_in(on);
        return done ? value_answer(id, on ? "true" : "false") : error_answer(id, done.error());
    }
    return error_answer(id, "Unknown autostart action " + what);
}

}  // namespace nimbrel::bridge
