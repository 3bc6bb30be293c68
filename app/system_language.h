// The language the game starts in when none is asked for: the system's,
// where the game has a catalogue of it, else the default (Japanese).
#pragma once

#include "platform/system_language.h"

// A catalogue's code (kLanguages[i].code), never nullptr. Windows' UI
// language wins where it is named. Otherwise the locale variables as gettext
// reads them: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty is the locale; "C" and "POSIX" (with any ".codeset") keep the
// default and LANGUAGE is then ignored; otherwise a non-empty LANGUAGE, a
// list "fr:en_GB", decides by its first entry with a catalogue (none: the
// original, as gettext leaves a text untranslated), else the locale does.
// "en_GB.UTF-8", "en@euro" and "en" all name "en".
const char* languageOfSystem(const platform::SystemLanguage& system);
