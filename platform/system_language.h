// What the system says of the player's language, read as it is and judged
// above platform/ (app/system_language.h), so that the rule is one plain
// function every build tests alike.
#pragma once

namespace platform {

struct SystemLanguage {
    // POSIX: the locale variables; nullptr where unset.
    const char* language = nullptr;    // LANGUAGE
    const char* lcAll = nullptr;       // LC_ALL
    const char* lcMessages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;        // LANG
    // Windows: the user's UI language as a locale name ("en-US"); empty
    // elsewhere or when the system cannot name it.
    char uiLocale[88] = {};
};

// Implemented by platform/posix/ and platform/win32/; the replay tool and
// the page never ask.
SystemLanguage systemLanguage();

}  // namespace platform
