// The replay trace: one record per frame pump and per draw, one line each.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Record {
    char type = 'F';          // F frame, I image, T text, C circle
    std::int64_t frame = -1;  // frame index the record belongs to (-1 before the first pump)
    std::string file;         // I
    int tile = -1;            // I: -1 for a single image
    bool centred = false;     // I
    int x = 0, y = 0;         // I, T, C
    double scale = 1.0;       // I
    bool transparent = false; // I
    std::string font;         // T: "40", "30" or "default"
    int red = 0, green = 0, blue = 0;  // T, C
    std::string text;         // T
    int radius = 0;           // C
    bool filled = false;      // C
};

// One trace line, without the newline.
std::string traceLine(const Record& record);

}  // namespace platform
