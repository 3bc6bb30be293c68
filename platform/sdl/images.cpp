// The SDL2 backend's pictures: each sheet as two textures, one with the colour
// key cleared and one opaque (drawing.h splits them), and the filled circle.
#include "platform/drawing.h"
#include "platform/sdl/internal.h"

namespace platform {
namespace {

// Gives the caller a static texture holding the pixels, or nullptr with nothing left allocated
// when creation or upload fails. A finished texture lives until its renderer is destroyed, when
// closeWindow() also empties the sheets that point to it.
SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<std::uint32_t>& pixels,
                         int width, int height, SDL_BlendMode blend) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return nullptr;
    // The pitch is in bytes: rows are packed at four bytes a pixel, so a 100-pixel row takes 400.
    if (SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, blend);
    // Nearest sampling keeps scaled sheets sharp and stops clear pixels from blending into the
    // edges of a keyed picture.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

// The size of what the renderer draws on; false without one.
bool outputSize(SDL_Renderer* renderer, int& width, int& height) {
    // While the canvas is the render target this is the canvas's size, not the window's, so
    // callers clip in game coordinates.
    return renderer != nullptr && SDL_GetRendererOutputSize(renderer, &width, &height) == 0;
}

}  // namespace

void SdlBackend::addSheet(const Image& image, Colour key) {
    // Sheets keep their numbers even when their textures cannot be made.
    Sheet sheet;
    SheetPixels pixels;
    if (renderer_ != nullptr && splitByColourKey(image, key, PixelLayout::argb, pixels)) {
        sheet.opaque = makeTexture(renderer_, pixels.opaque, pixels.width, pixels.height,
                                   SDL_BLENDMODE_NONE);
        sheet.keyed = makeTexture(renderer_, pixels.keyed, pixels.width, pixels.height,
                                  SDL_BLENDMODE_BLEND);
    }
    // A sheet's number is its position here, so skipping a failed one would shift every later
    // sheet. Its null textures make draws do nothing.
    sheets_.push_back(sheet);
}

SDL_Texture* SdlBackend::texture(const ImageRef& image, bool transparent) const {
    if (renderer_ == nullptr || image.sheet < 0 ||
        static_cast<std::size_t>(image.sheet) >= sheets_.size()) {
        return nullptr;
    }
    const Sheet& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    return transparent ? sheet.keyed : sheet.opaque;
}

void SdlBackend::drawImage(const ImageRef& image, int x, int y, bool transparent) {
    SDL_Texture* t = texture(image, transparent);
    if (t == nullptr) return;
    const SDL_Rect source{image.rect.x, image.rect.y, image.rect.width, image.rect.height};
    const SDL_Rect target{x, y, image.rect.width, image.rect.height};
    SDL_RenderCopy(renderer_, t, &source, &target);
}

void SdlBackend::drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                  bool transparent) {
    SDL_Texture* t = texture(image, transparent);
    int w = 0, h = 0;
    Box box;
    // The order matters: outputSize() fills w and h before centredBox() reads them, and box is
    // used only when centredBox() succeeds.
    if (t == nullptr || !outputSize(renderer_, w, h) ||
        !centredBox(image.rect, x, y, scale, w, h, box)) {
        return;
    }
    const SDL_Rect source{image.rect.x, image.rect.y, image.rect.width, image.rect.height};
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(renderer_, t, &source, &target);
}

void SdlBackend::fillCircle(int x, int y, int radius, Colour colour) {
    int w = 0, h = 0;
    if (!outputSize(renderer_, w, h) || !circleTouches(x, y, radius, w, h)) return;
    const Rgb c = rgbOf(colour);
    SDL_SetRenderDrawColor(renderer_, c.red, c.green, c.blue, 255);
    constexpr int kBatch = 256;
    SDL_Rect rows[kBatch];
    int n = 0;
    // One row per dy, both ends included: radius 200 gives 401 rows, 256 sent from inside the loop
    // and 145 after it.
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = circleHalfWidth(radius, dy);
        // The extra 1 is the centre column: x = 10 with half = 3 covers columns 7 to 13, seven
        // pixels.
        rows[n++] = SDL_Rect{x - half, y + dy, 2 * half + 1, 1};
        if (n == kBatch) {
            SDL_RenderFillRects(renderer_, rows, n);
            n = 0;
        }
    }
    if (n > 0) SDL_RenderFillRects(renderer_, rows, n);
}

}  // namespace platform
