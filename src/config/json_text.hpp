#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace nimbrel::config {

// Key order matters in everything we write, so values are built in insertion order.
using Json = nlohmann::ordered_json;

enum class Layout { indented, compact };

// Writes JSON with our own rules: shortest round-trip floats (plain between 1e-5 and 1e16,
// ".0" on whole numbers, exponent form otherwise), lower-case \u escapes, UTF-8 as itself,
// two-space indentation and no final line break.
std::string write_json(const Json& value, Layout layout);
std::string format_float(double value);
// Appends a string with the writer's escapes (quotes included).
void write_json_string(std::string& out, std::string_view text);

// Parses one JSON document strictly: no byte-order mark, no key twice in one object,
// JSON white space only around the value, valid UTF-8, nesting no deeper than the limit.
inline constexpr std::size_t max_json_depth = 512;
Result<Json> read_json(std::string_view text);

// The value under `key` when `object` is an object that has it; null otherwise.
inline const Json* find_member(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace nimbrel::config
