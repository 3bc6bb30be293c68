/*
 * Formats one record as a line of text whose first letter is the record's type and whose other
 * fields depend on it.
 */
#include "platform/recording/trace.h"

#include <cinttypes>
#include <cstdio>

namespace platform {

std::string traceLine(const Record& r) {
    char buffer[128];
    switch (r.type) {
    case 'F':
        std::snprintf(buffer, sizeof buffer, "F %" PRId64, r.frame);
        return buffer;
    case 'I': {
        // The file name is joined as a string, so its length is not bound by the buffer.
        std::string line = "I " + r.file + " ";
        line += r.tile < 0 ? std::string("-") : std::to_string(r.tile);
        std::snprintf(buffer, sizeof buffer, " %s %d %d %g %d", r.centred ? "c" : "tl", r.x, r.y,
                      r.scale, r.transparent ? 1 : 0);
        return line + buffer;
    }
    case 'T':
        std::snprintf(buffer, sizeof buffer, "T %s %d %d %d %d %d ", r.font.c_str(), r.x, r.y,
                      r.red, r.green, r.blue);
        // The text comes last and unquoted, so spaces in it cannot be confused with field
        // separators.
        return buffer + r.text;
    case 'C':
        std::snprintf(buffer, sizeof buffer, "C %d %d %d %d %d %d %d", r.x, r.y, r.radius, r.red,
                      r.green, r.blue, r.filled ? 1 : 0);
        return buffer;
    // An unknown type gives an empty line.
    default:
        return std::string();
    }
}

}  // namespace platform
