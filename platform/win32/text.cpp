// The Win32 backend's text: GDI in the shipped IPAGothic, without
// anti-aliasing, on the baseline the Linux game uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>

#include "platform/win32/internal.h"

namespace platform {
namespace {

// The texts the game draws in Japanese: a face missing any of these would
// show boxes, so it is refused instead.
constexpr wchar_t kJapaneseSample[] =
    L"はいいえお金足りませんここにオブジェクトを設置しますか？新スコアです！データ破損";
// Shipped beside the game and loaded for this process alone.
constexpr wchar_t kFontFolder[] = L"fonts\\";
constexpr wchar_t kFontFile[] = L"ipag.ttf";
constexpr wchar_t kFontFace[] = L"IPAGothic";

std::uint32_t tableTag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

// GDI puts the baseline at the cell's ascent from the OS/2 table; SDL_ttf
// on Linux at the hhea ascender rounded up. The difference keeps texts on
// the same rows on both systems.
int baselineShiftOf(HDC dc, int size) {
    TEXTMETRICW metrics{};
    unsigned char hhea[6] = {};
    unsigned char head[20] = {};
    if (GetTextMetricsW(dc, &metrics) == 0 ||
        GetFontData(dc, tableTag("hhea"), 0, hhea, sizeof hhea) != sizeof hhea ||
        GetFontData(dc, tableTag("head"), 0, head, sizeof head) != sizeof head) {
        return 0;
    }
    const int ascender = static_cast<std::int16_t>((hhea[4] << 8) | hhea[5]);
    const int unitsPerEm = (head[18] << 8) | head[19];
    if (unitsPerEm <= 0) return 0;
    const int ascent = static_cast<int>(std::ceil(static_cast<double>(ascender) * size / unitsPerEm));
    return ascent - metrics.tmAscent;
}

}  // namespace

// The font file beside the executable, loaded for this process alone, and
// the default font from it.
void Win32Backend::loadFonts() {
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        wchar_t* slash = std::wcsrchr(exe, L'\\');
        if (slash != nullptr) slash[1] = L'\0';
        if (std::wcslen(exe) + std::wcslen(kFontFolder) + std::wcslen(kFontFile) < MAX_PATH) {
            std::wcscpy(fontPath_, exe);
            std::wcscat(fontPath_, kFontFolder);
            std::wcscat(fontPath_, kFontFile);
            fontLoaded_ = AddFontResourceExW(fontPath_, FR_PRIVATE, nullptr) > 0;
        }
    }
    GdiFont font;
    font.handle = openFont(16, 6, font.baselineShift);
    if (font.handle != nullptr) {
        setDefaultFont(fonts_, font);
    } else {
        tellPlayer("the font fonts\\ipag.ttf beside vantrelle.exe is missing or cannot draw "
                   "Japanese; the game's texts will not show");
    }
}

void Win32Backend::releaseFonts() {
    for (const GdiFont& font : fonts_.fonts) {
        if (font.handle != nullptr) DeleteObject(font.handle);
    }
    forgetFonts(fonts_);
    if (fontLoaded_) RemoveFontResourceExW(fontPath_, FR_PRIVATE, nullptr);
    fontLoaded_ = false;
}

// Only the shipped IPAGothic: its characters are exactly `size` pixels high,
// which the game's layout was made for, and a face that would draw the
// Japanese texts as boxes is no font at all.
HFONT Win32Backend::openFont(int size, int thickness, int& baselineShift) {
    if (!fontLoaded_) return nullptr;
    LOGFONTW description{};
    description.lfHeight = -size;  // the em height, as SDL_ttf's point size at 72 DPI
    description.lfWeight = thickness >= 6 ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    description.lfQuality = NONANTIALIASED_QUALITY;
    std::wcscpy(description.lfFaceName, kFontFace);
    HFONT font = CreateFontIndirectW(&description);
    if (font == nullptr) return nullptr;
    HGDIOBJ previous = SelectObject(frameDc_, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(frameDc_, LF_FACESIZE, chosen);
    constexpr int kSampleLength = sizeof kJapaneseSample / sizeof kJapaneseSample[0] - 1;
    WORD glyphs[kSampleLength];
    const bool drawsAll =
        GetGlyphIndicesW(frameDc_, kJapaneseSample, kSampleLength, glyphs,
                         GGI_MARK_NONEXISTING_GLYPHS) == kSampleLength &&
        std::find(glyphs, glyphs + kSampleLength, WORD{0xFFFF}) == glyphs + kSampleLength;
    baselineShift = baselineShiftOf(frameDc_, size);
    SelectObject(frameDc_, previous);
    if (std::wcscmp(chosen, kFontFace) != 0 || !drawsAll) {
        DeleteObject(font);
        return nullptr;
    }
    return font;
}

Handle Win32Backend::createFont(const char* face, int size, int thickness) {
    if (frameDc_ == nullptr || face == nullptr || size <= 0 || fontSlotsFull(fonts_)) {
        return kNoHandle;
    }
    GdiFont font;
    font.handle = openFont(size, thickness, font.baselineShift);
    if (font.handle == nullptr) return kNoHandle;
    return addFont(fonts_, font);
}

bool Win32Backend::isFont(Handle font) const { return fontSlot(fonts_, font) >= 0; }

void Win32Backend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    const GdiFont* chosen = fontOf(fonts_, font);
    if (frameDc_ == nullptr || text == nullptr || chosen == nullptr) return;
    // The game's texts are short; a longer one is cut.
    wchar_t wide[1024];
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 1024);
    if (length <= 0) {
        wide[1023] = L'\0';
        length = static_cast<int>(std::wcslen(wide)) + 1;
    }
    HGDIOBJ previous = SelectObject(frameDc_, chosen->handle);
    SetTextColor(frameDc_, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    TextOutW(frameDc_, x, y + chosen->baselineShift, wide, length - 1);
    SelectObject(frameDc_, previous);
    gdiPending_ = true;
}

}  // namespace platform
