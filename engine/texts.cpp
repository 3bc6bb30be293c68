/*
 * Holds the chosen language as one pointer into kLanguages, which textOf reads through
 * currentLanguage; a code must match exactly, case included.
 */
#include "engine/texts.h"

#include <cstring>

namespace {
// Null until setLanguage first succeeds; until then the first catalogue is used.
const LanguageCatalogue* current = nullptr;
}  // namespace

const LanguageCatalogue* findLanguage(const char* code) {
    if (code == nullptr) return nullptr;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (std::strcmp(kLanguages[i].code, code) == 0) return &kLanguages[i];
    }
    return nullptr;
}

bool setLanguage(const char* code) {
    const LanguageCatalogue* found = findLanguage(code);
    if (found == nullptr) return false;
    current = found;
    return true;
}

const LanguageCatalogue& currentLanguage() { return current != nullptr ? *current : kLanguages[0]; }
