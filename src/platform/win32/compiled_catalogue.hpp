#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/texts.hpp"

// The Windows program's texts: the catalogues of po/ compiled in as tables
// (scripts/catalogues.mjs writes them at build time), since Windows has no gettext.
// The language is the user's display language, matched as gettext matches a locale:
// the whole tag ("pt_BR"), then the language alone ("de" for "de_AT").
namespace nimbrel::platform {

// One text of a catalogue: its forms (one, or one per plural form).
struct CompiledEntry {
    const char* msgid;
    const char* msgid_plural;  // nullptr for a text that is not counted
    const char* const* forms;
    std::size_t form_count;
};

// A language's texts, sorted by the bytes of their msgid.
struct CompiledLanguage {
    const char* tag;  // as po/LINGUAS names it: "de", "pt_BR"
    unsigned long (*plural)(unsigned long n);
    const CompiledEntry* entries;
    std::size_t entry_count;
};

// The catalogue of `languages` for the locale `locale` ("de-DE", "pt_BR", "zh-Hans-CN");
// nullptr where none matches, so the English texts stand.
std::unique_ptr<Catalogue> compiled_catalogue(const CompiledLanguage* languages, std::size_t count,
                                              std::string_view locale);

// The tables this build compiled in.
std::unique_ptr<Catalogue> compiled_catalogue(std::string_view locale);

}  // namespace nimbrel::platform
