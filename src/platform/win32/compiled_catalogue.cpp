/*
 * Finds the compiled table that fits a locale and serves its texts through the Catalogue
 * interface. compiled_catalogue turns the locale into tags, most specific first, and wraps the
 * first matching language; lookups then search that language's sorted entries in place, copying no
 * text.
 */
#include "platform/win32/compiled_catalogue.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nimbrel::platform {

// Without extern these const names would be local to one source file, so their definitions must
// have external linkage too.
extern const CompiledLanguage compiled_languages[];
extern const std::size_t compiled_language_count;

namespace {

class CompiledCatalogue final : public Catalogue {
public:
    explicit CompiledCatalogue(const CompiledLanguage& language) : m_language(language) {}

    std::string language() const override { return m_language.tag; }

    // A counted text gives nullptr here, as an unknown one does; it is reached through
    // find_plural.
    const char* find(const char* msgid) const override
    {
        const CompiledEntry* entry = lookup(msgid);
        return entry && !entry->msgid_plural ? entry->forms[0] : nullptr;
    }

    const char* find_plural(const char* singular, const char*, unsigned long count) const override
    {
        const CompiledEntry* entry = lookup(singular);
        if (!entry || !entry->msgid_plural) return nullptr;
        // The language's own rule turns the count into an index. With a rule of n != 1, a count of
        // 1 picks form 0 and 5 picks form 1; an index past the stored forms gives nullptr.
        const unsigned long form = m_language.plural(count);
        return form < entry->form_count ? entry->forms[form] : nullptr;
    }

private:
    const CompiledEntry* lookup(const char* msgid) const
    {
        const CompiledEntry* begin = m_language.entries;
        const CompiledEntry* end = begin + m_language.entry_count;
        // The binary search relies on entries being in strcmp order; one out of place could be
        // missed.
        const auto* found = std::lower_bound(begin, end, msgid, [](const CompiledEntry& entry, const char* key) {
            return std::strcmp(entry.msgid, key) < 0;
        });
        return found != end && std::strcmp(found->msgid, msgid) == 0 ? found : nullptr;
    }

    // Held by reference, so the table must outlive the catalogue.
    const CompiledLanguage& m_language;
};

// "zh-Hans-CN" and "pt-BR" as gettext writes locales: "zh_CN", "pt_BR"; the script
// part is dropped, since the catalogues are named by language and region.
std::vector<std::string> candidates(std::string_view locale)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : locale) {
        if (c == '-' || c == '_') {
            parts.push_back(part);
            part.clear();
        } else if (c == '.' || c == '@') {
            // An encoding or modifier ends the tag: "de_DE.UTF-8" is read as "de_DE".
            break;
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // An empty locale, or one that starts with a separator, has no language and yields no tags.
    if (parts.empty() || parts[0].empty()) return {};
    std::string region;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 || parts[i].size() == 3) region = parts[i];
    std::vector<std::string> tags;
    if (!region.empty()) tags.push_back(parts[0] + "_" + region);
    tags.push_back(parts[0]);
    return tags;
}

}  // namespace

std::unique_ptr<Catalogue> compiled_catalogue(const CompiledLanguage* languages, std::size_t count,
                                              std::string_view locale)
{
    // Tags form the outer loop, so "pt_BR" wins over "pt" wherever each stands in the table.
    for (const auto& tag : candidates(locale)) {
        for (std::size_t i = 0; i < count; ++i)
            if (tag == languages[i].tag) return std::make_unique<CompiledCatalogue>(languages[i]);
    }
    return nullptr;
}

std::unique_ptr<Catalogue> compiled_catalogue(std::string_view locale)
{
    return compiled_catalogue(compiled_languages, compiled_language_count, locale);
}

}  // namespace nimbrel::platform
