/*
 * Reads a typed key combination such as "shift+ctrl+f5" and writes it in one fixed spelling,
 * "Ctrl+Shift+F5". The text is cut at each plus sign; every part but the last must be a modifier,
 * and the last must be a key that known_key recognises. Letter case and modifier order are free on
 * input and settled on output, so equal combinations end as equal strings.
 */
#include "config/key_combination.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::config {
namespace {

// These spellings are the ones written out; input matches them in any letter case. A name must not
// contain a plus sign, since split would cut it.
constexpr std::array named_keys{"Space",  "Enter",    "Tab", "Insert", "Delete", "Home", "End",
                                "PageUp", "PageDown", "Up",  "Down",   "Left",   "Right"};

std::string lower(std::string_view text)
{
    std::string out(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes past ASCII have where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Expects a capital F. The length limit keeps the number at 99 or less, so it cannot overflow;
// "F0" and "F05" fail on the leading zero and "F25" on the range.
bool is_function_key(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
    int number = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return key[1] != '0' && number >= 1 && number <= 24;
}

// The key's own spelling, or empty when it is not one we bind.
std::string known_key(std::string_view typed)
{
    if (typed.empty()) return {};
    if (typed.size() == 1) {
        const auto c = static_cast<unsigned char>(typed[0]);
        if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
        if (std::isdigit(c)) return std::string(typed);
        return {};
    }
    const std::string wanted = lower(typed);
    for (const char* name : named_keys)
        if (lower(name) == wanted) return name;
    std::string upper = wanted;
    upper[0] = 'F';
    // The first letter was overwritten above to suit is_function_key, so the typed one must be
    // checked too; otherwise "x12" would be taken for F12.
    if (wanted[0] == 'f' && is_function_key(upper)) return upper;
    return {};
}

// Always gives at least one part, so the caller may use back(). Empty parts are kept: "Ctrl+"
// gives "Ctrl" and an empty text, which is then refused as a key. The parts are views into `text`.
std::vector<std::string_view> split(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

}  // namespace

Result<KeyCombination> parse_key_combination(std::string_view text)
{
    const std::string quoted = "\"" + excerpt(text) + "\"";
    if (text.empty()) return error(ErrorKind::invalid_argument, tr("A shortcut cannot be empty"));
    const auto parts = split(text);
    KeyCombination combination;
    // Stops before the last part, which is the key. Parts are not trimmed, so "Ctrl + A" fails on
    // "Ctrl " with its space.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string name = lower(parts[i]);
        bool* flag = name == "ctrl"    ? &combination.ctrl
                     : name == "alt"   ? &combination.alt
                     : name == "shift" ? &combination.shift
                     : name == "super" ? &combination.super
                                       : nullptr;
        if (!flag) {
            // Picks the more helpful message: "A+B" has two keys, while "Foo+B" has an unknown
            // modifier.
            if (known_key(parts[i]).empty() || parts[i].empty())
                return error(ErrorKind::invalid_argument,
                             filled(tr("Shortcut %s: \"%s\" is not a modifier (Ctrl, Alt, Shift or Super)"),
                                    {quoted, excerpt(parts[i])}));
            return error(
                ErrorKind::invalid_argument,
                filled(tr("Shortcut %s has more than one key; write the modifiers first and one key last"), {quoted}));
        }
        if (*flag)
            return error(ErrorKind::invalid_argument,
                         filled(tr("Shortcut %s names %s twice"), {quoted, excerpt(parts[i])}));
        *flag = true;
    }
    combination.key = known_key(parts.back());
    if (combination.key.empty())
        return error(ErrorKind::invalid_argument,
                     filled(tr("Shortcut %s ends in \"%s\", which is not a key a shortcut can use (A-Z, 0-9, "
                               "F1-F24, Space, Enter, Tab, Insert, Delete, Home, End, PageUp, PageDown, Up, Down, "
                               "Left, Right)"),
                            {quoted, excerpt(parts.back())}));
    // Shift alone is not enough for an ordinary key: "Shift+A" is refused, while "F5" and
    // "Shift+F5" pass.
    if (!combination.ctrl && !combination.alt && !combination.super && !is_function_key(combination.key))
        return error(ErrorKind::invalid_argument,
                     filled(tr("Shortcut %s needs Ctrl, Alt or Super, or a function key"), {quoted}));
    return combination;
}

// Parsing the result again gives the same combination.
std::string key_combination_text(const KeyCombination& combination)
{
    std::string text;
    if (combination.ctrl) text += "Ctrl+";
    if (combination.alt) text += "Alt+";
    if (combination.shift) text += "Shift+";
    if (combination.super) text += "Super+";
    return text + combination.key;
}

Result<std::string> canonical_key_combination(std::string_view text)
{
    NIMBREL_TRY(combination, parse_key_combination(text));
    return key_combination_text(combination);
}

}  // namespace nimbrel::config
