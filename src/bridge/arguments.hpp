#pragma once

#include <optional>
#include <string>

#include "config/json_text.hpp"
#include "config/model.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// Reads a command's arguments by key, in the order the command asks for them; the first
// key that is missing or of the wrong kind names the rejection.
inline constexpr std::size_t most_shape_parts = 16;

class Arguments {
public:
    Arguments(std::string_view command, const config::Json& object) : m_command(command), m_object(object) {}

    Result<std::string> text(const char* key) const;
    // None when the key is absent or null.
    Result<std::optional<std::string>> optional_text(const char* key) const;
    Result<std::uint64_t> count(const char* key) const;
    Result<double> fraction(const char* key) const;
    Result<std::uint32_t> monitor_index(const char* key) const;
    Result<bool> flag(const char* key) const;
    // False when the key is absent or null.
    Result<bool> optional_flag(const char* key) const;
    Result<config::Ring> ring(const char* key) const;
    Result<config::Hub> hub(const char* key) const;
    // Discs (`x`, `y`, `r`) and rectangles (`x`, `y`, `width`, `height`) in a window's
    // logical pixels: finite, not negative, and at most `most_shape_parts` of each.
    Result<platform::InputShape> shape_parts(const char* discs_key, const char* rects_key) const;

private:
    Result<const config::Json*> find(const char* key) const;
    Error mismatch(const char* key, const std::string& description) const;

    std::string m_command;
    const config::Json& m_object;
};

}  // namespace nimbrel::bridge
