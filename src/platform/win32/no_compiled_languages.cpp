// The tables of a build made without Node.js (scripts/install-deps.sh): no
// translations, so every text reads English.
#include "platform/win32/compiled_catalogue.hpp"

namespace nimbrel::platform {

extern const CompiledLanguage compiled_languages[];
const CompiledLanguage compiled_languages[] = {{nullptr, nullptr, nullptr, 0}};
extern const std::size_t compiled_language_count;
const std::size_t compiled_language_count = 0;

}  // namespace nimbrel::platform
