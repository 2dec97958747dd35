/*
 * Builds the JSON texts that go to a page and reads the id off the front of a request text. Each
 * outgoing message starts as an object with a "type", gets its members and is turned to text by
 * written(). Answers come in two families, keyed by "id" for a direct reply and by "later" for one
 * that was promised, and with_value() and with_error() finish either kind. Nothing is kept between
 * calls.
 */
#include "bridge/page_messages.hpp"

#include <cctype>

#include "support/utf8.hpp"

namespace nimbrel::bridge {

namespace {

using config::Json;

std::string written(const Json& message)
{
    return config::write_json(message, config::Layout::compact);
}

Json id_value(RequestId id)
{
    // A request without a readable id is still answered, with "id" present and null.
    return id ? Json(*id) : Json(nullptr);
}

Json answer(RequestId id)
{
    Json message = Json::object();
    message["type"] = "answer";
    message["id"] = id_value(id);
    return message;
}

Json later_answer(std::uint64_t later)
{
    Json message = Json::object();
    message["type"] = "answer";
    message["later"] = later;
    return message;
}

std::string with_value(Json message, const Json& value)
{
    message["ok"] = true;
    message["value"] = value;
    return written(message);
}

std::string with_error(Json message, std::string_view error_text)
{
    message["ok"] = false;
    message["error"] = repaired_utf8(error_text);
    return written(message);
}

std::string_view phase_name(platform::DropPhase phase)
{
    switch (phase) {
        case platform::DropPhase::enter:
            return "enter";
        case platform::DropPhase::over:
            return "over";
        case platform::DropPhase::drop:
            return "drop";
        case platform::DropPhase::leave:
            return "leave";
    }
    // Reached only by a value outside the four enumerators; it then counts as a leave, which
    // carries no paths.
    return "leave";
}

}  // namespace

RequestId leading_id(std::string_view text)
{
    // The match is exact, with no space allowed: {"id":42,"kind":... gives 42, while {"id": 42
    // gives none.
    constexpr std::string_view start = "{\"id\":";
    if (!text.starts_with(start)) return std::nullopt;
    std::uint64_t id = 0;
    std::size_t i = start.size(), digits = 0;
    // Fifteen digits keep the id below 10^15, so the sum cannot overflow 64 bits. A sixteenth
    // digit stops the loop and then fails the check below.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 15; ++i, ++digits)
        id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // The digits must end at a comma or brace, so 12.5, 12e3 or a text cut off after 12 gives none
    // instead of a wrong 12.
    if (digits == 0 || i >= text.size() || (text[i] != ',' && text[i] != '}')) return std::nullopt;
    return id;
}

std::string value_answer(RequestId id, const Json& value)
{
    return with_value(answer(id), value);
}

std::string error_answer(RequestId id, std::string_view error_text)
{
    return with_error(answer(id), error_text);
}

std::string later_reply(RequestId id, std::uint64_t later)
{
    // This reply carries both numbers, which ties them together: with id 7 and later 3 the page
    // learns that call 7 is settled by the message whose "later" is 3.
    Json message = answer(id);
    message["ok"] = true;
    message["later"] = later;
    return written(message);
}

std::string later_value_answer(std::uint64_t later, const Json& value)
{
    return with_value(later_answer(later), value);
}

std::string later_error_answer(std::uint64_t later, std::string_view error_text)
{
    return with_error(later_answer(later), error_text);
}

std::string event_message(std::string_view name, std::string_view payload_json)
{
    Json message = Json::object();
    message["type"] = "event";
    message["name"] = repaired_utf8(name);
    // It must stay the last member, since the splice below replaces the end of the text.
    message["payload"] = nullptr;
    // The payload was written by the same writer where it was made; it goes in as it is,
    // in the place the writer gave the last member.
    std::string text = written(message);
    if (payload_json.empty()) return text;
    constexpr std::string_view placeholder = "null}";
    // The closing null} is cut off and the payload and a new brace take its place. The payload is
    // not checked here, so it must be one complete JSON value.
    text.replace(text.size() - placeholder.size(), placeholder.size(), std::string(payload_json) + "}");
    return text;
}

std::string drop_message(const platform::FileDrop& drop)
{
    Json message = Json::object();
    message["type"] = "drop";
    message["phase"] = std::string(phase_name(drop.phase));
    if (drop.phase == platform::DropPhase::enter || drop.phase == platform::DropPhase::drop) {
        Json paths = Json::array();
        for (const auto& path : drop.paths) paths.push_back(repaired_utf8(path));
        message["paths"] = std::move(paths);
    }
    message["x"] = drop.x;
    message["y"] = drop.y;
    return written(message);
}

}  // namespace nimbrel::bridge
