// Finding an installed face for a font name, and sizing it so that the
// requested size is the character height in pixels.
#pragma once

#include <cstdint>

// SDL_ttf's font, declared here so that users of this header need not see SDL.
struct _TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace platform {

struct FontFile {
    char path[1024] = {};
    int index = 0;             // face index inside the file
    bool drawsJapanese = false;
};

// The installed face nearest to `face` that draws Japanese; when none does,
// the nearest face at all. Thickness 1..5 asks for the lightest weight the
// family has, 6 and more for its regular weight (made bold when rendering).
// False when no scalable face is installed.
bool findFontFile(const char* face, int thickness, FontFile& out);

// The point size at which the face's line height is `height` pixels, or the
// largest one below it when no size hits it exactly; 0 when the file cannot
// be opened. Initialises SDL_ttf for the call when nobody else has.
int pointSizeForHeight(const FontFile& file, int height);

// The face opened at the size pointSizeForHeight picks, so it is read once;
// nullptr when it cannot be opened. SDL_ttf must be initialised; the caller
// closes the font.
_TTF_Font* openFontAtHeight(const FontFile& file, int height);

// The face's line height at `pointSize`; 0 when the file cannot be opened.
int lineHeightAt(const FontFile& file, int pointSize);

// The first character of the UTF-8 text that the face has no glyph for;
// 0 when it has them all, 0xFFFFFFFF when the file cannot be opened.
std::uint32_t firstMissingGlyph(const FontFile& file, const char* text);

// Decodes one character and moves `text` past it; a malformed byte reads as
// U+FFFD and is skipped on its own.
std::uint32_t nextCodePoint(const char*& text);

}  // namespace platform
