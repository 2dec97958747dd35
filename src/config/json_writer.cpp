/*
 * Turns a Json tree into text by walking it recursively and appending to one string. Writer::write
 * picks the form by value type; objects and arrays go through write_members, which calls write
 * again for each element, one level deeper. Strings and floats go through write_json_string and
 * format_float, which also work on their own. The recursion follows the nesting of the value, so
 * the call stack bounds how deep a tree can be written.
 */
#include <charconv>
#include <cmath>
#include <cstdio>

#include "config/json_text.hpp"

namespace nimbrel::config {
namespace {

class Writer {
public:
    Writer(std::string& out, Layout layout) : m_out(out), m_indented(layout == Layout::indented) {}

    void write(const Json& value, int depth)
    {
        switch (value.type()) {
            case Json::value_t::object: write_members(value, depth, '{', '}'); break;
            case Json::value_t::array: write_members(value, depth, '[', ']'); break;
            case Json::value_t::string: write_json_string(m_out, value.get_ref<const std::string&>()); break;
            case Json::value_t::boolean: m_out += value.get<bool>() ? "true" : "false"; break;
            case Json::value_t::number_integer: m_out += std::to_string(value.get<std::int64_t>()); break;
            case Json::value_t::number_unsigned: m_out += std::to_string(value.get<std::uint64_t>()); break;
            case Json::value_t::number_float: m_out += format_float(value.get<double>()); break;
            // Null lands here, and so does a type without a case above, such as binary.
            default: m_out += "null"; break;
        }
    }

private:
    void new_line(int depth)
    {
        if (!m_indented) return;
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void write_members(const Json& value, int depth, char open, char close)
    {
        m_out += open;
        // An empty container closes at once, so the indented form also gives {} or [] with no line
        // break inside.
        if (value.empty()) {
            m_out += close;
            return;
        }
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) m_out += ',';
            first = false;
            new_line(depth + 1);
            // key() throws on an array iterator, so the name is asked for only in objects.
            if (value.is_object()) {
                write_json_string(m_out, it.key());
                m_out += m_indented ? ": " : ":";
            }
            write(*it, depth + 1);
        }
        new_line(depth);
        m_out += close;
    }

    // Held by reference: the string must outlive the writer, and text already in it is kept.
    std::string& m_out;
    bool m_indented;
};

}  // namespace

void write_json_string(std::string& out, std::string_view text)
{
    out += '"';
    // Runs of characters that need no escape are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
        // escaped as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            }
        }
    }
    // Copies what follows the last escape. If the text ended in one, run equals text.size() and
    // nothing is added.
    out.append(text, run, std::string_view::npos);
    out += '"';
}

std::string format_float(double value)
{
    // JSON has no form for infinity or NaN, so they are written as null and do not read back as
    // numbers.
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // plain range keeps the fixed form short enough for the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
    std::string text(buffer, end);
    if (plain) {
        // 3 comes out as "3" and becomes "3.0", so a reader still sees a float and not an integer.
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // to_chars writes "1.5e+20" and "1e-07"; we write "1.5e20" and "1e-7".
    const auto e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    if (exponent[0] == '+' || exponent[0] == '-') exponent.erase(0, 1);
    // Drops leading zeros but keeps at least one digit: 2.5e-07 leaves "07" here, then "7", and
    // the result is 2.5e-7.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

std::string write_json(const Json& value, Layout layout)
{
    std::string out;
    Writer(out, layout).write(value, 0);
    return out;
}

}  // namespace nimbrel::config
