#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

// Every text a person reads passes through here: `tr("New hub")` answers it in the
// user's language, `tr_n` picks a counted text's plural form, and `filled` puts values
// into a text's `%s` slots (a translation may take them in another order, `%2$s`).
// The English texts are the keys (gettext's msgids), so a missing language or entry
// reads English. Which catalogue answers is chosen once at start (`use_catalogue`);
// docs/translating.md says how a new text is marked and translated.
namespace nimbrel {

class Catalogue {
public:
    virtual ~Catalogue() = default;
    // The language of the texts answered, as the catalogue names it ("de", "pt_BR");
    // empty for the English source texts.
    virtual std::string language() const = 0;
    // The translation of `msgid`, or nullptr where there is none.
    virtual const char* find(const char* msgid) const = 0;
    // The form of a counted text for `count`, or nullptr where there is none.
    virtual const char* find_plural(const char* singular, const char* plural, unsigned long count) const = 0;
};

// Called at start, before any other thread reads a text; the English source stands
// until then.
void use_catalogue(std::unique_ptr<Catalogue> catalogue);

std::string tr(const char* msgid);
std::string tr_n(const char* singular, const char* plural, unsigned long count);
// Marks a text kept in a constant for the catalogue; `tr` translates it where it is shown.
constexpr const char* tr_noop(const char* msgid)
{
    return msgid;
}
// The language `tr` answers in ("" for English), which the pages are told.
std::string text_language();

// `pattern` with each `%s` replaced by the next of `values` and each `%N$s` by the Nth;
// `%%` is a percent sign. A slot without a value stays as written.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace nimbrel
