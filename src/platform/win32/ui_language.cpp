/*
 * Turns the user's Windows display language into a UTF-8 locale name.
 */
#include "platform/win32/ui_language.hpp"

#include <windows.h>

#include "platform/win32/text.hpp"

namespace nimbrel::platform::win32 {

std::string user_ui_locale()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    const int length = ::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0);
    // The returned length counts the terminating null: "de-DE" gives 6, so 5 are kept; 0 means
    // failure.
    return length > 1 ? narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1))) : std::string();
}

}  // namespace nimbrel::platform::win32
