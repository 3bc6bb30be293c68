// The SDL2 backend's text: fonts found through fontconfig, glyphs rendered
// once into a cache of white textures and tinted when drawn.
#include <cstdio>

#include "platform/sdl/font_lookup.h"
#include "platform/sdl/internal.h"

namespace platform {
namespace {

// Without a face that draws Japanese every text is boxes or blanks; say so
// once, with the package that brings the font.
bool toldNoJapanese = false;

void tellNoJapanese() {
    if (toldNoJapanese) return;
    toldNoJapanese = true;
    std::fprintf(stderr, "vantrelle: no installed font draws Japanese, so the game's texts "
                         "will not show; install the IPAGothic font (Debian: apt-get install "
                         "fonts-ipafont-gothic)\n");
}

}  // namespace

TTF_Font* SdlBackend::openFont(const char* face, int size, int thickness) {
    FontFile file;
    const bool found = findFontFile(face, thickness, file);
    if (!found || !file.drawsJapanese) tellNoJapanese();
    if (!found) return nullptr;
    TTF_Font* font = openFontAtHeight(file, size);
    if (font == nullptr) return nullptr;
    TTF_SetFontStyle(font, thickness >= 6 ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    return font;
}

Handle SdlBackend::createFont(const char* face, int size, int thickness) {
    if (!ttfUp_ || face == nullptr || size <= 0 || fontSlotsFull(fonts_)) return kNoHandle;
    TTF_Font* font = openFont(face, size, thickness);
    if (font == nullptr) return kNoHandle;
    return addFont(fonts_, font);
}

bool SdlBackend::isFont(Handle font) const { return fontSlot(fonts_, font) >= 0; }

bool SdlBackend::renderGlyph(int slot, std::uint32_t code, Glyph& out) {
    TTF_Font* font = fonts_.fonts[slot];
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, code, &minX, &maxX, &minY, &maxY, &advance) != 0) return false;
    out = Glyph{};
    out.font = slot;
    out.code = code;
    out.advance = advance;
    // SDL_ttf shifts a glyph that reaches left of the pen into its surface.
    out.offset = minX < 0 ? minX : 0;
    // Solid: one bit per pixel, no anti-aliasing. White, tinted when drawn.
    SDL_Surface* surface = TTF_RenderGlyph32_Solid(font, code, SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return true;  // a blank: only its advance matters
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    out.width = surface->w;
    out.height = surface->h;
    SDL_FreeSurface(surface);
    if (out.texture != nullptr) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    return true;
}

const Glyph* SdlBackend::glyph(int slot, std::uint32_t code) {
    std::uint32_t hash = (code * 0x9E3779B1U) ^ (static_cast<std::uint32_t>(slot) * 0x85EBCA6BU);
    hash ^= hash >> 15;
    for (std::uint32_t i = hash & (kGlyphSlots - 1);; i = (i + 1) & (kGlyphSlots - 1)) {
        Glyph& g = glyphs_[i];
        if (g.font == slot && g.code == code) return &g;
        if (g.font != -1) continue;
        if (glyphCount_ >= kMaxGlyphs || !renderGlyph(slot, code, g)) return nullptr;
        ++glyphCount_;
        return &g;
    }
}

void SdlBackend::drawGlyph(const Glyph& g, int pen, int y, Rgb colour) {
    if (g.texture == nullptr) return;
    SDL_SetTextureColorMod(g.texture, colour.red, colour.green, colour.blue);
    const SDL_Rect target{pen + g.offset, y, g.width, g.height};
    SDL_RenderCopy(renderer_, g.texture, nullptr, &target);
}

void SdlBackend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    const int slot = fontSlot(fonts_, font);
    if (renderer_ == nullptr || text == nullptr || slot < 0) return;
    const Rgb c = rgbOf(colour);
    int pen = x;
    while (*text != '\0') {
        const std::uint32_t code = nextCodePoint(text);
        if (const Glyph* g = glyph(slot, code)) {
            drawGlyph(*g, pen, y, c);
            pen += g->advance;
            continue;
        }
        // The cache is full (no text of the game gets here): draw this one
        // uncached.
        Glyph once;
        if (!renderGlyph(slot, code, once)) continue;
        drawGlyph(once, pen, y, c);
        if (once.texture != nullptr) SDL_DestroyTexture(once.texture);
        pen += once.advance;
    }
}

}  // namespace platform
