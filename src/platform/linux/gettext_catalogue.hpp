#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/texts.hpp"

// The texts of a Linux program from glibc's gettext: the text domain `domain` bound to
// `locale_folder` (<folder>/<language>/LC_MESSAGES/<domain>.mo), in the language the
// user's LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose, as every gettext program reads
// them. The locale must be set (setlocale) before the catalogue is made.
namespace nimbrel::platform {

std::unique_ptr<Catalogue> gettext_catalogue(const std::string& domain, const std::filesystem::path& locale_folder);

// Where a program's translations are: the `locale` folder beside it (a build folder),
// else `installed` taken from the program's folder (share/locale of its prefix).
std::filesystem::path find_locale_folder(const std::filesystem::path& program_folder,
                                         const std::filesystem::path& installed);

}  // namespace nimbrel::platform
