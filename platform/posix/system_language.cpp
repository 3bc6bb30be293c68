/*
 * Collects the four environment variables that can name the user's language, without ranking or
 * interpreting them; getenv gives null for an unset one.
 */
#include "platform/system_language.h"

#include <cstdlib>

namespace platform {

SystemLanguage systemLanguage() {
    SystemLanguage system;
    system.language = std::getenv("LANGUAGE");
    system.lcAll = std::getenv("LC_ALL");
    system.lcMessages = std::getenv("LC_MESSAGES");
    system.lang = std::getenv("LANG");
    return system;
}

}  // namespace platform
