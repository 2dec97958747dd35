#pragma once

#include <string>

// The user's display language as Windows reports it (GetUserDefaultUILanguage), as a
// locale name: "de-DE", "pt-BR", "zh-CN"; empty where Windows names none.
namespace nimbrel::platform::win32 {

std::string user_ui_locale();

}  // namespace nimbrel::platform::win32
