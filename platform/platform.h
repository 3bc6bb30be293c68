// The game's one door to the machine: window, frame, mouse, images, fonts,
// text and the random generator. Nothing above platform/ sees SDL.
#pragma once

#include <cstdint>

namespace platform {

using Handle = std::int32_t;
inline constexpr Handle kNoHandle = -1;

// Mouse buttons as a bit set.
inline constexpr int kMouseLeft = 1;
inline constexpr int kMouseRight = 2;
inline constexpr int kMouseMiddle = 4;

// An opaque colour, 0x00RRGGBB.
using Colour = std::uint32_t;
Colour colourOf(int red, int green, int blue);

// Settings recorded before initialise().
void setWindowMode(bool windowed);
void setCaption(const char* caption);
void setGraphicsMode(int width, int height, int depth, int refreshRate);
void setLogOutput(bool on);

// 0 on success, -1 on failure (then nothing is left open). Seeds randomInt.
int initialise();
void shutdown();

// Settings made after initialise().
void setDrawTargetBackBuffer();
void setBackgroundColour(int red, int green, int blue);
void setTransparentColour(int red, int green, int blue);
void setMouseCursorVisible(bool visible);

// Frame: each returns -1 before initialisation and in the quit state.
int present();
int clearScreen();
int processMessages();

// Input.
int mouseButtons();
int mousePosition(int* x, int* y);

// Resources. Loaders return -1 on failure; a failed sheet leaves every
// out-handle at -1.
int loadTileSheet(const char* path, int total, int perRow, int rows, int tileWidth,
                  int tileHeight, Handle* out);
Handle loadImage(const char* path);
Handle createFont(const char* face, int size, int thickness);

// Drawing into the back buffer. A handle that names nothing draws nothing.
int drawImage(int x, int y, Handle image, bool transparent);
int drawImageCentred(int x, int y, double scale, double angle, Handle image,
                     bool transparent, bool mirrored);
// The centre is truncated toward zero, then drawn as drawImageCentred.
int drawImageCentredF(float x, float y, double scale, double angle, Handle image,
                      bool transparent, bool mirrored);
int drawCircle(int x, int y, int radius, Colour colour, int filled);

// Texts are UTF-8. The top-left corner of the text's box lands on (x, y).
int drawText(int x, int y, const char* text, Colour colour, Handle font);
int drawTextDefault(int x, int y, const char* text, Colour colour);
int drawFormattedText(int x, int y, Colour colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int drawFormattedTextWithFont(int x, int y, Colour colour, Handle font, const char* format,
                              ...) __attribute__((format(printf, 5, 6)));

// 0..n inclusive, from the one generator of the program.
int randomInt(int n);

}  // namespace platform
