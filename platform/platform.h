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

// Settings made before initialise(). The game always runs in a window at the
// display's own rate and keeps no log, so only the caption and the size are
// recorded; the other values are accepted and have nothing to change.
void setWindowMode(bool windowed);
void setCaption(const char* caption);
void setGraphicsMode(int width, int height, int depth, int refreshRate);
void setLogOutput(bool on);

// 0 on success, -1 on failure (then nothing is left open). Seeds randomInt.
int initialise();
void shutdown();

// Settings made after initialise(). Drawing always goes to the back buffer
// and the system cursor always shows; those two calls change nothing.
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
// The image scaled by `scale`, its centre on (x, y).
int drawImageCentred(int x, int y, double scale, Handle image, bool transparent);
// The centre is truncated toward zero, then drawn as drawImageCentred.
int drawImageCentredF(float x, float y, double scale, Handle image, bool transparent);
int drawFilledCircle(int x, int y, int radius, Colour colour);

// Texts are UTF-8. The top-left corner of the text's box lands on (x, y).
int drawText(int x, int y, const char* text, Colour colour, Handle font);
int drawTextDefault(int x, int y, const char* text, Colour colour);
int drawFormattedText(int x, int y, Colour colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int drawFormattedTextWithFont(int x, int y, Colour colour, Handle font, const char* format,
                              ...) __attribute__((format(printf, 5, 6)));

// Tells the player of a problem the game goes on with (pictures missing, for
// example): one line, through the backend where there is one.
void tellPlayer(const char* message);

// 0..n inclusive, from the one generator of the program.
int randomInt(int n);

}  // namespace platform
