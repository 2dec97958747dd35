/*
 * Looks up translations in one process-wide catalogue and fills values into text patterns. A
 * lookup falls back to the source text when there is no catalogue, no entry or an empty one, and
 * returns a copy. No lock guards the catalogue, so replacing it while another thread reads would
 * be a race.
 */
#include "support/texts.hpp"

#include <cstddef>
#include <vector>

namespace nimbrel {

namespace {

std::unique_ptr<Catalogue>& current()
{
    // Built on the first call, so a lookup during static initialization still finds a valid, empty
    // pointer.
    static std::unique_ptr<Catalogue> catalogue;
    return catalogue;
}

// An empty translation would leave an empty label: the source text serves instead.
std::string chosen(const char* found, const char* fallback)
{
    return found && *found ? found : fallback;
}

}  // namespace

void use_catalogue(std::unique_ptr<Catalogue> catalogue)
{
    current() = std::move(catalogue);
}

std::string tr(const char* msgid)
{
    const auto& catalogue = current();
    return chosen(catalogue ? catalogue->find(msgid) : nullptr, msgid);
}

std::string tr_n(const char* singular, const char* plural, unsigned long count)
{
    const auto& catalogue = current();
    const char* found = catalogue ? catalogue->find_plural(singular, plural, count) : nullptr;
    // Without a translation the English rule decides: 1 takes the singular, 0 and 2 the plural.
    return chosen(found, count == 1 ? singular : plural);
}

std::string text_language()
{
    const auto& catalogue = current();
    return catalogue ? catalogue->language() : std::string();
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    const std::vector<std::string_view> given(values);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t at = i + 1;
        std::size_t position = 0;
        // Reads at most three digits, so position stays below 1000 and cannot overflow.
        while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9' && at - i <= 3)
            position = position * 10 + static_cast<std::size_t>(pattern[at++] - '0');
        const bool positional = position > 0 && at < pattern.size() && pattern[at] == '$';
        if (positional) ++at;
        if (at >= pattern.size() || (pattern[at] != 's' && pattern[at] != 'd')) {
            // Not a slot: only the percent sign is copied and the scan resumes right after it, so
            // "5% off" stays whole.
            out += pattern[i];
            continue;
        }
        // Only plain slots advance next: "%2$s %s" with a and b gives "b a".
        const std::size_t index = positional ? position - 1 : next++;
        if (index < given.size())
            out += given[index];
        else
            out.append(pattern.substr(i, at + 1 - i));
        i = at;
    }
    return out;
}

}  // namespace nimbrel
