/*
 * Reads the command line through one table that also produces the usage text. For each argument
 * the parser finds a row by name, settles where its value comes from, and calls the row's function
 * to check and store it. Errors quote the argument with its control characters escaped.
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "engine/texts.h"

namespace {

// Value parsers: false when `value` is not acceptable.
bool parseScale(Options& options, const char* value) {
    // One digit, nothing around it: "+2", " 2" and "02" are typing errors.
    if (value[0] < '1' || value[0] > '0' + kMaxScale || value[1] != '\0') return false;
    // The test above leaves a single digit from '1' to '4', so '3' gives 3.
    options.scale = value[0] - '0';
    return true;
}

bool setHelp(Options& options, const char*) {
    options.help = true;
    return true;
}

bool setVersion(Options& options, const char*) {
    options.version = true;
    return true;
}

bool setFullscreen(Options& options, const char*) {
    options.fullscreen = true;
    return true;
}

bool setDaily(Options& options, const char*) {
    options.daily = true;
    return true;
}

bool setRecord(Options& options, const char* value) {
    // Only the pointer is kept, so the argument's text must outlive the Options.
    options.record = value;
    return value[0] != '\0';
}

bool setWatch(Options& options, const char* value) {
    options.watch = value;
    return value[0] != '\0';
}

bool chooseLanguage(Options& options, const char* value) {
    options.language = value;
    // The pointer is stored even when the code is unknown, but parseOptions then drops the whole
    // set.
    return findLanguage(value) != nullptr;
}

// When valueName is nullptr, apply is handed a null value and must neither read it nor fail, as
// the failure message quotes the value.
struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: the option takes no value
    const char* valueRule;  // what a bad value is told, after "needs"
    const char* help;
    bool (*apply)(Options& options, const char* value);
    const char* more = nullptr;  // further lines of help, '\n' between them
};

// Rows appear in the usage text in this order. The scale row spells out the limit held in
// kMaxScale, so the two must change together.
constexpr OptionRow kOptions[] = {
    {"--scale", "N", "a whole number from 1 to 4",
     "window N times as large (800N x 600N), each pixel an N x N block", parseScale},
    {"--fullscreen", nullptr, nullptr,
     "fill the screen, enlarged by the largest whole factor that fits", setFullscreen},
    {"--record", "FILE", "a file name", "record the session to FILE as you play", setRecord},
    {"--watch", "FILE", "a file name",
     "watch the recorded session in FILE; it ends when the file does", setWatch},
    {"--daily", nullptr, nullptr,
     "play today's battle, the same for everyone, recorded into daily/", setDaily},
    {"--language", "LANG", kLanguageChoices,
     "the language of the game's texts:", chooseLanguage,
     "(default: the system's language where the game has it,\nelse Japanese)"},
    {"--help", nullptr, nullptr, "print this help and exit", setHelp},
    {"--version", nullptr, nullptr, "print the version and exit", setVersion},
};

// An argument quoted in a message, its control characters (a newline, a
// terminal's escape) written as \xNN so that the message stays one plain line.
void quote(const char* text, char* out, std::size_t size) {
    std::size_t used = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        // Zero-filled, so an ordinary byte is already a string of one character; an escape such as
        // \x1b takes four bytes and leaves the fifth as terminator.
        char piece[5] = {static_cast<char>(*c), 0, 0, 0, 0};
        if (*c < 0x20 || *c == 0x7f) std::snprintf(piece, sizeof piece, "\\x%02x", *c);
        const std::size_t length = std::strlen(piece);
        // Stops while there is still room for the terminator, and before a piece that would not
        // fit whole, so an escape is never cut in half. The size must be at least 1.
        if (used + length >= size) break;
        std::memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
}

const OptionRow* findOption(const char* name, std::size_t length) {
    for (const OptionRow& row : kOptions) {
        // The length is compared as well because the name may run on into "=value"; it also keeps
        // "--rec" from matching "--record".
        if (std::strlen(row.name) == length && std::strncmp(row.name, name, length) == 0) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options& out, char* error,
                  std::size_t errorSize) {
    // Filled apart from `out`, which therefore keeps its old contents on every failure.
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // "--name=value" and "--name value" both work.
        const char* equals = std::strncmp(arg, "--", 2) == 0 ? std::strchr(arg, '=') : nullptr;
        // For "--scale=2" the name is the first 7 characters; without '=' it is the whole
        // argument.
        const std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - arg)
                                                         : std::strlen(arg);
        const OptionRow* row = findOption(arg, nameLength);
        if (row == nullptr) {
            // A lone "-" is reported as an unexpected argument, not as an unknown option.
            const bool looksLikeOption = arg[0] == '-' && arg[1] != '\0';
            char quoted[256];
            quote(arg, quoted, sizeof quoted);
            std::snprintf(error, errorSize, "%s '%s'",
                          looksLikeOption ? "unknown option" : "unexpected argument", quoted);
            return false;
        }
        const char* value = nullptr;
        if (row->valueName == nullptr) {
            // Even an empty value, as in "--help=", is refused here.
            if (equals != nullptr) {
                std::snprintf(error, errorSize, "%s takes no value", row->name);
                return false;
            }
        } else if (equals != nullptr) {
            // May be an empty string, as in "--record=", which the row's own function turns down.
            value = equals + 1;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so "--record --daily" records to
            // a file named "--daily". Moving i on keeps it from being parsed again as an option.
            value = argv[++i];
        } else {
            std::snprintf(error, errorSize, "%s needs %s", row->name, row->valueRule);
            return false;
        }
        // A repeated option simply overwrites the earlier value: "--scale 2 --scale 3" leaves 3.
        if (!row->apply(options, value)) {
            char quoted[256];
            quote(value, quoted, sizeof quoted);
            std::snprintf(error, errorSize, "%s needs %s, not '%s'", row->name, row->valueRule,
                          quoted);
            return false;
        }
    }
    out = options;
    return true;
}

std::string usageText() {
    std::string text = "Usage: vantrelle [OPTION]...\n"
                       "A small defence game played with the mouse alone.\n\nOptions:\n";
    for (const OptionRow& row : kOptions) {
        // The name and value name must fit in 31 characters, and in 16 to keep the help column
        // straight; "--language LANG" takes 15.
        char left[32];
        std::snprintf(left, sizeof left, "%s%s%s", row.name, row.valueName ? " " : "",
                      row.valueName ? row.valueName : "");
        // A help line ending in ':' goes on with the values the option takes.
        const bool listsValues = row.help[std::strlen(row.help) - 1] == ':';
        // A longer line would be cut at 255 characters and lose its newline, so the help and any
        // listed values must fit together.
        char line[256];
        std::snprintf(line, sizeof line, "  %-16s %s%s%s\n", left, row.help,
                      listsValues ? " " : "", listsValues ? row.valueRule : "");
        text += line;
        for (const char* more = row.more; more != nullptr && *more != '\0';) {
            const std::size_t length = std::strcspn(more, "\n");
            // Nineteen spaces match the two leading spaces, the 16-wide column and the space after
            // it.
            text += std::string(19, ' ') + std::string(more, length) + "\n";
            more += length;
            // Steps over the separator only when there is one, so the last piece stops on the
            // terminator and ends the loop.
            if (*more == '\n') ++more;
        }
    }
    return text;
}

void printUsage(std::FILE* to) { std::fputs(usageText().c_str(), to); }
