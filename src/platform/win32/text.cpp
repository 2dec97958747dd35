/*
 * Converts between UTF-8 and the UTF-16 of the Windows API, and turns Windows error codes into
 * text for messages. Both conversions measure first, then fill a string of exactly that size. The
 * error functions fetch the system's wording in UTF-16, pass it through narrow and append the
 * number.
 */
#include "platform/win32/text.hpp"

#include <climits>

namespace nimbrel::platform::win32 {

std::wstring widen(std::string_view utf8)
{
    // The API counts in int and rejects a length of zero; oversized text also comes back empty.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    // With an explicit length no terminating zero is counted. Flags of 0 replace malformed bytes
    // instead of failing.
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), needed);
    return wide;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), needed, nullptr, nullptr);
    return text;
}

namespace {

std::string system_message(DWORD code)
{
    wchar_t message[1024];
    // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are supplied
    // for them.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                    message, static_cast<DWORD>(std::size(message)), nullptr);
    // The system ends its messages with a line break the user should not see.
    while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n' || message[length - 1] == L' '))
        --length;
    return length > 0 ? narrow(std::wstring_view(message, length)) : "Unknown error";
}

}  // namespace

std::string error_text(DWORD code)
{
    return system_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string last_error_text()
{
    // Call this straight after the failing call, before another API call can overwrite the
    // thread's last error.
    return error_text(::GetLastError());
}

std::string hresult_text(HRESULT result)
{
    // 0x80070005 wraps Win32 error 5 and is shown as that; 0x80004005 has another facility and is
    // shown as -2147467259.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return error_text(static_cast<DWORD>(HRESULT_CODE(result)));
    // Other results read best as the signed number COM documents them by.
    return system_message(static_cast<DWORD>(result)) + " (os error " + std::to_string(static_cast<long>(result)) + ")";
}

}  // namespace nimbrel::platform::win32
