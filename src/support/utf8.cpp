/*
 * Checks, repairs, trims and cuts UTF-8 text without trusting it to be well formed. One strict
 * decoder settles what a character is, and validation, trimming and counting step by the length it
 * reports. Where it refuses a byte, trimming and counting move on by that single byte, so
 * malformed input still ends the walk. The cut for error messages looks at lead bytes alone.
 */
#include "support/utf8.hpp"

#include <cstdint>
#include <optional>

namespace nimbrel {
namespace {

struct Decoded {
    char32_t scalar;
    std::size_t length;
};

// Decodes one scalar value, refusing overlong forms, surrogates and values past U+10FFFF.
std::optional<Decoded> decode(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Must come before the loop: a sequence cut off by the end of the text would otherwise be read
    // past it.
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // `minimum` catches overlong forms: C0 80 yields 0, below the 0x80 a two-byte form must reach.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return Decoded{value, length};
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode(text, at);
        if (!decoded) return false;
        at += decoded->length;
    }
    return true;
}

std::string repaired_utf8(std::string_view text)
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
        // The lead byte only suggests a length; the slice is kept if it validates whole. A cut-off
        // E2 82 at the end therefore becomes two marks, one for each byte.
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

std::string trim_unicode_space(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_content = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode(text, at);
        const std::size_t length = decoded ? decoded->length : 1;
        // Bytes that do not decode count as content and are not trimmed. `end` follows the last
        // content seen, so inner spaces stay: " a b " gives begin 1 and end 4.
        if (!decoded || !is_white_space(decoded->scalar)) {
            if (!seen_content) begin = at;
            seen_content = true;
            end = at + length;
        }
        at += length;
    }
    return seen_content ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string take_scalars(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        const auto decoded = decode(text, at);
        at += decoded ? decoded->length : 1;
    }
    return std::string(text.substr(0, at));
}

std::string excerpt(std::string_view text)
{
    std::size_t started = 0;  // characters begun so far, counted by their lead bytes
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Of 121 ASCII letters the first 120 are kept, as the cut falls before the lead that
        // exceeds the count; exactly 120 come back whole.
        const bool lead = (static_cast<std::uint8_t>(text[at]) & 0xC0) != 0x80;
        if (lead) ++started;
        // Valid text reaches the count first; a run of stray continuation bytes the length.
        if ((lead && started > quoted_input_scalars) || at >= 4 * quoted_input_scalars)
            return std::string(text.substr(0, at)) + "\xE2\x80\xA6";  // …
    }
    return std::string(text);
}

}  // namespace nimbrel
