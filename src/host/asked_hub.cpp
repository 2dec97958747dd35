#include "host/asked_hub.hpp"

#include <algorithm>

#include "port/port.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::host {

namespace {

// The user's text in quotes, cut short where it is long.
std::string quoted(std::string_view text)
{
    constexpr std::size_t shown = 80;
    if (text.size() <= shown || !is_valid_utf8(text)) return "\"" + repaired_utf8(text.substr(0, shown)) + "\"";
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + std::string(text.substr(0, cut)) + "\u2026\"";
}

}  // namespace

Result<std::string> asked_hub(const config::AppConfig& config, std::string_view name_or_id)
{
    if (name_or_id.empty() || name_or_id.size() > platform::max_asked_hub_bytes || !is_valid_utf8(name_or_id))
        return error(ErrorKind::invalid_argument, asked_hub_refusal(ErrorKind::invalid_argument, name_or_id));
    for (const auto& hub : config.hubs)
        if (hub.id == name_or_id) return hub.id;
    const auto named = [&](const config::Hub& hub) { return hub.name == name_or_id; };
    const auto first = std::find_if(config.hubs.begin(), config.hubs.end(), named);
    if (first == config.hubs.end())
        return error(ErrorKind::not_found, asked_hub_refusal(ErrorKind::not_found, name_or_id));
    if (std::find_if(std::next(first), config.hubs.end(), named) != config.hubs.end())
        return error(ErrorKind::already_exists, asked_hub_refusal(ErrorKind::already_exists, name_or_id));
    return first->id;
}

std::string asked_hub_refusal(ErrorKind kind, std::string_view name_or_id)
{
    switch (kind) {
        case ErrorKind::not_found:
            return filled(tr("Nimbrel has no hub named %s, nor one with that id"), {quoted(name_or_id)});
        case ErrorKind::already_exists:
            return filled(tr("more than one hub is named %s: give them different names in settings, or name the hub "
                             "by its id (config.json)"),
                          {quoted(name_or_id)});
        case ErrorKind::invalid_argument:
            return filled(tr("a hub is named by its exact name or its id, of at most %s bytes of UTF-8"),
                          {std::to_string(platform::max_asked_hub_bytes)});
        default:
            return filled(tr("the running copy of Nimbrel could not open the hub %s"), {quoted(name_or_id)});
    }
}

}  // namespace nimbrel::host
