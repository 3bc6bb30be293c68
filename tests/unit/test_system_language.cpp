// The language the game starts in with no --language: what the system says
// (the locale variables, or Windows' UI language) against the catalogues the
// game has. Run by the Linux and the Windows unit tests alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/system_language.h"

namespace {

struct Case {
    const char* language;    // LANGUAGE; nullptr: unset
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* uiLocale;    // Windows' UI language; "" on POSIX
    const char* expected;
};

TEST(SystemLanguage, TableOfSettings) {
    const Case cases[] = {
        // Nothing set, or the plain C locale in its spellings: the original.
        {nullptr, nullptr, nullptr, nullptr, "", "ja"},
        {nullptr, nullptr, nullptr, "C", "", "ja"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "", "ja"},
        {nullptr, nullptr, nullptr, "POSIX", "", "ja"},
        // A locale name's language, whatever follows it.
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "", "en"},
        {nullptr, nullptr, nullptr, "en_GB", "", "en"},
        {nullptr, nullptr, nullptr, "en", "", "en"},
        {nullptr, nullptr, nullptr, "en@euro", "", "en"},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP@x", "", "ja"},
        // A language the game has no catalogue of, or a name that is none.
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "", "ja"},
        {nullptr, nullptr, nullptr, "english", "", "ja"},
        {nullptr, nullptr, nullptr, "EN_US", "", "ja"},
        {nullptr, nullptr, nullptr, "_US", "", "ja"},
        // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "", "en"},
        {nullptr, "C", "en_US.UTF-8", "en_US.UTF-8", "", "ja"},
        {nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", "", "en"},
        {nullptr, "", "", "en_US.UTF-8", "", "en"},
        {nullptr, "ja_JP.UTF-8", nullptr, "en_US.UTF-8", "", "ja"},
        // LANGUAGE first, its first entry the game has; none of them: the
        // original, not the locale.
        {"en", nullptr, nullptr, "ja_JP.UTF-8", "", "en"},
        {"fr:de:en_GB:ja", nullptr, nullptr, "fr_FR.UTF-8", "", "en"},
        {"ja:en", nullptr, nullptr, "en_US.UTF-8", "", "ja"},
        {"fr:de", nullptr, nullptr, "en_US.UTF-8", "", "ja"},
        {"::en", nullptr, nullptr, "fr_FR.UTF-8", "", "en"},
        {"", nullptr, nullptr, "en_US.UTF-8", "", "en"},
        // ...but only when the locale is not C: then LANGUAGE is ignored.
        {"en", nullptr, nullptr, nullptr, "", "ja"},
        {"en", nullptr, nullptr, "C", "", "ja"},
        {"en", "C.UTF-8", nullptr, "en_US.UTF-8", "", "ja"},
        {"en", nullptr, "POSIX", nullptr, "", "ja"},
        // Windows: the UI language's locale name, over any variable.
        {nullptr, nullptr, nullptr, nullptr, "en-US", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en-GB", "en"},
        {nullptr, nullptr, nullptr, nullptr, "ja-JP", "ja"},
        {nullptr, nullptr, nullptr, nullptr, "fr-FR", "ja"},
        {nullptr, nullptr, nullptr, nullptr, "zh-Hans-CN", "ja"},
        {"en", nullptr, nullptr, "en_US.UTF-8", "ja-JP", "ja"},
    };
    for (const Case& c : cases) {
        platform::SystemLanguage system;
        system.language = c.language;
        system.lcAll = c.lcAll;
        system.lcMessages = c.lcMessages;
        system.lang = c.lang;
        std::strncpy(system.uiLocale, c.uiLocale, sizeof system.uiLocale - 1);
        auto shown = [](const char* value) {
            return value ? "'" + std::string(value) + "'" : std::string("unset");
        };
        EXPECT_STREQ(languageOfSystem(system), c.expected)
            << "LANGUAGE " << shown(c.language) << ", LC_ALL " << shown(c.lcAll)
            << ", LC_MESSAGES " << shown(c.lcMessages) << ", LANG " << shown(c.lang)
            << ", UI '" << c.uiLocale << "'";
    }
}

}  // namespace
