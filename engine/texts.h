// The texts the game draws, in the language the player chose. Each language
// is one catalogue, lang/<code>.po, compiled into a table at build time
// (tools/catalogue.py); a name below with no entry in every catalogue stops
// the build.
#pragma once

enum class Text : int {
    endQuestion,
    placeQuestion,
    yes,
    no,
    builtNotice,
    fullNotice,
    moneyNotice,
    resultHint,
    corruptedMessage,
    writeErrorMessage,
    newScoreMessage,
    count
};

// A text and the top-left corner it is drawn at.
struct TextEntry {
    const char* text;
    int x;
    int y;
};

struct LanguageCatalogue {
    const char* code;            // "ja", "en", as --language names it
    const char* buildChoiceFile; // the build-choice picture drawn in it
    const TextEntry* entries;    // indexed by Text
};

// The generated table; the first entry is the default language.
extern const LanguageCatalogue kLanguages[];
extern const int kLanguageCount;
// Their codes as a person reads them: "ja or en".
extern const char kLanguageChoices[];

// The catalogue for `code`, or nullptr when there is none.
const LanguageCatalogue* findLanguage(const char* code);

// False, changing nothing, for a code with no catalogue.
bool setLanguage(const char* code);
const LanguageCatalogue& currentLanguage();

inline const TextEntry& textOf(Text which) {
    return currentLanguage().entries[static_cast<int>(which)];
}
