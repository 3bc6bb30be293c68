#include "platform/system_language.h"

#include <windows.h>

namespace platform {

SystemLanguage systemLanguage() {
    SystemLanguage system;
    // The language of the user's menus and dialogs, not the formats of
    // numbers and dates (GetUserDefaultLCID): that is the one a player sets
    // to read Windows in.
    const LANGID ui = GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(ui, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
        // Locale names are ASCII ("en-US", "ja-JP").
        int i = 0;
        for (; name[i] != 0 && name[i] < 0x80 && i + 1 < static_cast<int>(sizeof system.uiLocale);
             ++i) {
            system.uiLocale[i] = static_cast<char>(name[i]);
        }
        system.uiLocale[i] = '\0';
    }
    return system;
}

}  // namespace platform
