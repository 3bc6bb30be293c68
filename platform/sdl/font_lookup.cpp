// Font names from the game are Windows face names that no Linux machine has;
// fontconfig maps them to something installed. Without a language it picks a
// Latin face, so the pattern asks for Japanese and the coverage is checked.
#include "platform/sdl/font_lookup.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

namespace platform {
namespace {

// A face that has these draws the game's texts: kana of both kinds and kanji.
constexpr FcChar32 kJapaneseProbe[] = {0x3042, 0x30A2, 0x8A2D, 0x7F6E};

bool coversJapanese(FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (FcChar32 c : kJapaneseProbe) {
        if (!FcCharSetHasChar(chars, c)) return false;
    }
    return true;
}

bool copyFile(FcPattern* font, FontFile& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(file));
    if (length == 0 || length >= sizeof out.path) return false;
    std::memcpy(out.path, file, length + 1);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // The upper bits of a variable font's index name an instance; SDL_ttf
    // opens faces only.
    out.index = index & 0xFFFF;
    return true;
}

bool isScalable(FcPattern* font) {
    FcBool scalable = FcFalse;
    return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

// SDL_ttf counts its users, so a caller that initialised it keeps it.
struct TtfUse {
    bool ok;
    TtfUse() : ok(TTF_Init() == 0) {}
    ~TtfUse() {
        if (ok) TTF_Quit();
    }
    TtfUse(const TtfUse&) = delete;
    TtfUse& operator=(const TtfUse&) = delete;
};

}  // namespace

bool findFontFile(const char* face, int thickness, FontFile& out) {
    out = FontFile{};
    if (face == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    // Added as a value, not parsed: FcNameParse reads '-', ':' and ',' as syntax.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, thickness >= 6 ? FC_WEIGHT_REGULAR : FC_WEIGHT_THIN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fonts == nullptr) return false;

    // Sorted nearest first. An installed face named exactly like the request
    // but without Japanese comes first; the nearest one that draws Japanese
    // wins over it, and it stays the fallback.
    FcPattern* fallback = nullptr;
    FcPattern* chosen = nullptr;
    for (int i = 0; i < fonts->nfont && chosen == nullptr; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!isScalable(font)) continue;
        if (fallback == nullptr) fallback = font;
        if (coversJapanese(font)) chosen = font;
    }
    bool found = false;
    if (chosen != nullptr) {
        found = copyFile(chosen, out);
        out.drawsJapanese = found;
    }
    if (!found && fallback != nullptr) found = copyFile(fallback, out);
    FcFontSetDestroy(fonts);
    return found;
}

int lineHeightAt(const FontFile& file, int pointSize) {
    TtfUse ttf;
    if (!ttf.ok || pointSize <= 0) return 0;
    TTF_Font* font = TTF_OpenFontIndex(file.path, pointSize, file.index);
    if (font == nullptr) return 0;
    const int height = TTF_FontHeight(font);
    TTF_CloseFont(font);
    return height;
}

namespace {

// Leaves `font` at the point size whose line height is `height`, or the
// largest below it when none hits it exactly, and returns that size.
int fitToHeight(TTF_Font* font, int height) {
    // Line height grows with the point size but not always by one pixel per
    // point; home in from the first estimate.
    int best = 0;
    int bestHeight = 0;
    int size = height;
    int current = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (TTF_SetFontSize(font, size) != 0) break;
        current = size;
        const int got = TTF_FontHeight(font);
        if (got == height) {
            best = size;
            break;
        }
        if (got < height && got > bestHeight) {
            best = size;
            bestHeight = got;
        }
        int next = got > 0 ? size * height / got : size + 1;
        if (next == size) next = got < height ? size + 1 : size - 1;
        if (next <= 0) break;
        size = next;
    }
    if (best == 0) best = 1;
    if (best != current) TTF_SetFontSize(font, best);
    return best;
}

}  // namespace

TTF_Font* openFontAtHeight(const FontFile& file, int height) {
    if (height <= 0) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(file.path, height, file.index);
    if (font != nullptr) fitToHeight(font, height);
    return font;
}

int pointSizeForHeight(const FontFile& file, int height) {
    if (height <= 0) return 0;
    TtfUse ttf;
    if (!ttf.ok) return 0;
    TTF_Font* font = TTF_OpenFontIndex(file.path, height, file.index);
    if (font == nullptr) return 0;
    const int size = fitToHeight(font, height);
    TTF_CloseFont(font);
    return size;
}

std::uint32_t firstMissingGlyph(const FontFile& file, const char* text) {
    TtfUse ttf;
    if (!ttf.ok) return 0xFFFFFFFFU;
    TTF_Font* font = TTF_OpenFontIndex(file.path, 16, file.index);
    if (font == nullptr) return 0xFFFFFFFFU;
    std::uint32_t missing = 0;
    while (*text != '\0' && missing == 0) {
        const std::uint32_t c = nextCodePoint(text);
        if (!TTF_GlyphIsProvided32(font, c)) missing = c;
    }
    TTF_CloseFont(font);
    return missing;
}

std::uint32_t nextCodePoint(const char*& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = p[0];
    int length = 0;
    std::uint32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        c = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07U;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0U) != 0x80U) {
            length = 0;
            break;
        }
        c = (c << 6) | (p[i] & 0x3FU);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        text += 1;
        return 0xFFFD;
    }
    text += length;
    return c;
}

}  // namespace platform
