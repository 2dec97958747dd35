#include "platform/linux/gettext_catalogue.hpp"

#include <libintl.h>

#include <cstring>
#include <string_view>

namespace nimbrel::platform {

namespace {

class GettextCatalogue final : public Catalogue {
public:
    explicit GettextCatalogue(std::string domain) : m_domain(std::move(domain)) {}

    // The header of the catalogue gettext chose is the translation of the empty text;
    // its "Language:" line names the language actually answered, whichever of the
    // user's languages that was.
    std::string language() const override
    {
        const std::string_view header = dgettext(m_domain.c_str(), "");
        constexpr std::string_view key = "Language: ";
        const auto at = header.find(key);
        if (at == std::string_view::npos || (at > 0 && header[at - 1] != '\n')) return {};
        const auto start = at + key.size();
        const auto end = header.find('\n', start);
        return std::string(header.substr(start, end == std::string_view::npos ? end : end - start));
    }

    // gettext answers the very pointer it was given when it has no translation.
    const char* find(const char* msgid) const override
    {
        const char* found = dgettext(m_domain.c_str(), msgid);
        return found == msgid ? nullptr : found;
    }

    const char* find_plural(const char* singular, const char* plural, unsigned long count) const override
    {
        const char* found = dngettext(m_domain.c_str(), singular, plural, count);
        return found == singular || found == plural ? nullptr : found;
    }

private:
    std::string m_domain;
};

}  // namespace

std::unique_ptr<Catalogue> gettext_catalogue(const std::string& domain, const std::filesystem::path& locale_folder)
{
    bindtextdomain(domain.c_str(), locale_folder.c_str());
    // The texts go to GTK and the pages as UTF-8 whatever the locale's own encoding.
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    return std::make_unique<GettextCatalogue>(domain);
}

std::filesystem::path find_locale_folder(const std::filesystem::path& program_folder,
                                         const std::filesystem::path& installed)
{
    std::error_code failure;
    const auto beside = program_folder / "locale";
    if (std::filesystem::is_directory(beside, failure)) return beside;
    return (program_folder / installed).lexically_normal();
}

}  // namespace nimbrel::platform
