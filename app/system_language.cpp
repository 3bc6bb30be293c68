/*
 * Picks one catalogue code from the system's locale strings and keeps no state. Each candidate
 * name is cut to its leading language part and looked up with findLanguage. The first source that
 * applies decides alone: a miss there gives the first catalogue, not a try at the next source.
 */
#include "app/system_language.h"

#include <cstring>

#include "engine/texts.h"

namespace {

bool given(const char* value) { return value != nullptr && value[0] != '\0'; }

// The catalogue of the language a locale name begins with ("en" of
// "en_GB.UTF-8@x" or of "en-US"), or nullptr.
const LanguageCatalogue* catalogueOf(const char* name, std::size_t length) {
    const std::size_t code = std::strcspn(name, "_-.@:");
    // Seven characters and the terminator fill `part`; a longer code is refused, not cut, so it
    // can't match by its beginning.
    if (code == 0 || code > length || code >= 8) return nullptr;
    char part[8];
    std::memcpy(part, name, code);
    part[code] = '\0';
    return findLanguage(part);
}

bool isPlainC(const char* locale) {
    // Only a codeset or modifier is cut off: "C.UTF-8" leaves length 1 and counts, "C_X" leaves 3
    // and does not.
    const std::size_t code = std::strcspn(locale, ".@");
    return (code == 1 && locale[0] == 'C') || (code == 5 && std::strncmp(locale, "POSIX", 5) == 0);
}

}  // namespace

const char* languageOfSystem(const platform::SystemLanguage& system) {
    const char* fallback = kLanguages[0].code;
    if (system.uiLocale[0] != '\0') {
        const LanguageCatalogue* found = catalogueOf(system.uiLocale, std::strlen(system.uiLocale));
        return found != nullptr ? found->code : fallback;
    }
    const char* locale = given(system.lcAll)        ? system.lcAll
                         : given(system.lcMessages) ? system.lcMessages
                         : given(system.lang)       ? system.lang
                                                    : nullptr;
    if (locale == nullptr || isPlainC(locale)) return fallback;
    if (given(system.language)) {
        for (const char* entry = system.language; *entry != '\0';) {
            const std::size_t length = std::strcspn(entry, ":");
            const LanguageCatalogue* found = catalogueOf(entry, length);
            if (found != nullptr) return found->code;
            // In "xx:en" this moves 2 on to the colon, and the next line steps past it; after the
            // last entry it rests on the terminator, which ends the loop.
            entry += length;
            if (*entry == ':') ++entry;
        }
        return fallback;
    }
    const LanguageCatalogue* found = catalogueOf(locale, std::strlen(locale));
    return found != nullptr ? found->code : fallback;
}
