// Global key combinations through RegisterHotKey. The core names letter and digit keys by
// their place on a US keyboard, so they are found by scan code, and the current layout
// says which virtual key sits there.
#include <array>
#include <utility>

#include "platform/win32/desktop/native.hpp"

namespace nimbrel::platform::win32 {

namespace {

// Set-1 scan codes of the letters A to Z and the digits 0 to 9 on a US keyboard.
constexpr std::array<UINT, 26> letter_scan_codes = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr std::array<UINT, 10> digit_scan_codes = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

constexpr std::array<std::pair<std::string_view, UINT>, 13> named_keys = {{
    {"Space", VK_SPACE},
    {"Enter", VK_RETURN},
    {"Tab", VK_TAB},
    {"Insert", VK_INSERT},
    {"Delete", VK_DELETE},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Up", VK_UP},
    {"Down", VK_DOWN},
    {"Left", VK_LEFT},
    {"Right", VK_RIGHT},
}};

UINT key_at(UINT scan_code, UINT us_key)
{
    const UINT key = ::MapVirtualKeyW(scan_code, MAPVK_VSC_TO_VK);
    return key ? key : us_key;
}

}  // namespace

Result<HotKey> hot_key(const KeyCombination& parsed)
{
    HotKey made;
    // Held down, a combination is one press, not a stream of them.
    made.modifiers = MOD_NOREPEAT;
    if (parsed.ctrl) made.modifiers |= MOD_CONTROL;
    if (parsed.alt) made.modifiers |= MOD_ALT;
    if (parsed.shift) made.modifiers |= MOD_SHIFT;
    if (parsed.super) made.modifiers |= MOD_WIN;
    const std::string& key = parsed.key;
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        made.key = key_at(letter_scan_codes[static_cast<std::size_t>(key[0] - 'A')], static_cast<UINT>(key[0]));
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        made.key = key_at(digit_scan_codes[static_cast<std::size_t>(key[0] - '0')], static_cast<UINT>(key[0]));
    } else if (key.size() >= 2 && key[0] == 'F' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
        made.key = VK_F1 + static_cast<UINT>(std::stoi(key.substr(1)) - 1);
    } else {
        for (const auto& [name, code] : named_keys)
            if (name == key) made.key = code;
    }
    if (!made.key) return error(ErrorKind::invalid_argument, "no key " + key + " on this keyboard");
    return made;
}

void Win32Desktop::Native::release_hot_keys()
{
    for (const auto& [id, hub] : hot_keys) ::UnregisterHotKey(control.get(), id);
    hot_keys.clear();
}

std::vector<Result<void>> Win32Desktop::bind_shortcuts(std::span<const KeyBinding> bindings)
{
    m->release_hot_keys();
    std::vector<Result<void>> results;
    for (const auto& binding : bindings) {
        auto key = hot_key(binding.combination);
        if (!key) {
            results.push_back(std::move(key).take_error());
            continue;
        }
        const int id = m->next_hot_key++;
        if (!::RegisterHotKey(m->control.get(), id, key->modifiers, key->key)) {
            results.push_back(last_os_error());
            continue;
        }
        m->hot_keys.emplace(id, binding.hub_id);
        results.push_back(success());
    }
    return results;
}

}  // namespace nimbrel::platform::win32
