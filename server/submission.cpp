/*
 * Turns a request body into a name and a recording, and holds the text rules on both sides of that
 * exchange. parseSubmission moves a Reader once through the body, without going back, and takes
 * just one JSON object with two string members; readString decodes the escapes and checks the
 * UTF-8 on the way. The first mistake ends the parse with a message, and the caller's Submission
 * is written only after the whole body has passed. checkName is a separate step that the parser
 * does not call. jsonString goes the other way and quotes text for output.
 */
#include "server/submission.h"

#include <cstdint>

namespace server {
namespace {

// A cursor over text it does not own: the string must outlive the Reader. `at` may run past the
// end, which atEnd allows for by comparing with >=.
struct Reader {
    const std::string& text;
    std::size_t at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[at]; }
    void skipSpace() {
        while (!atEnd() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                            text[at] == '\r')) {
            ++at;
        }
    }
    bool take(char c) {
        // peek gives '\0' at the end, so atEnd is asked too; otherwise taking a '\0' would succeed
        // there and move on.
        if (peek() != c || atEnd()) return false;
        ++at;
        return true;
    }
};

// -1 marks anything that is not a hex digit; both cases of letters are accepted.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly four digits are needed. "00e9" builds up 0, 0, 14 and then 14 * 16 + 9 = 233, which is
// 0xe9. After a failure the cursor stays at the bad character and out holds a partial value.
bool readHex4(Reader& in, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = in.atEnd() ? -1 : hexValue(in.text[in.at]);
        if (digit < 0) return false;
        out = out * 16 + static_cast<std::uint32_t>(digit);
        ++in.at;
    }
    return true;
}

// Expects a valid code point, as surrogates are sorted out by readString. The code is split into
// groups of six bits from the right: 0xe9 gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The length of the well-formed UTF-8 sequence starting at `at`, 0 if none.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must lie inside the text; only the bytes after the first are checked against its end.
    const unsigned char first = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (first < 0x80) return 1;
    // The leading bits of the first byte give the length, and the rest of it the top bits of the
    // code. A continuation byte, or one from 0xf8 up, cannot start a sequence.
    if ((first & 0xe0) == 0xc0) {
        length = 2;
        code = first & 0x1f;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3;
        code = first & 0x0f;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4;
        code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        // Each further byte adds six bits: e2 82 ac goes from 2 to 0x82 to 0x20ac.
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    // The least code that needs each length, indexed by length. The bytes c0 af decode to 0x2f,
    // below 0x80, and are refused as an overlong form of '/'.
    constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

// Reads from the opening quote to just past the closing one. On failure out may hold the part
// already decoded.
bool readString(Reader& in, std::string& out, std::string& error) {
    out.clear();
    if (!in.take('"')) {
        error = "expected a string";
        return false;
    }
    while (true) {
        if (in.atEnd()) {
            error = "a string does not end";
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(in.text[in.at]);
        if (c == '"') {
            ++in.at;
            return true;
        }
        if (c < 0x20) {
            error = "a control character inside a string";
            return false;
        }
        // A whole sequence is copied at a time, so the loop does not stop inside a character and
        // take one of its later bytes for a new start.
        if (c != '\\') {
            const std::size_t length = utf8Length(in.text, in.at);
            if (length == 0) {
                error = "a string is not UTF-8";
                return false;
            }
            out.append(in.text, in.at, length);
            in.at += length;
            continue;
        }
        ++in.at;
        // A backslash at the very end gives '\0' here, which falls to the default case as a bad
        // escape.
        const char escape = in.peek();
        ++in.at;
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t code = 0;
            if (!readHex4(in, code)) {
                error = "a bad \\u escape";
                return false;
            }
            // Codes above 0xffff come as two escapes, high half first, and the low half must
            // follow at once.
            if (code >= 0xd800 && code <= 0xdbff) {
                std::uint32_t low = 0;
                if (!in.take('\\') || !in.take('u') || !readHex4(in, low) || low < 0xdc00 ||
                    low > 0xdfff) {
                    error = "a lone surrogate in a \\u escape";
                    return false;
                }
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            } else if (code >= 0xdc00 && code <= 0xdfff) {
                error = "a lone surrogate in a \\u escape";
                return false;
            }
            appendUtf8(out, code);
            break;
        }
        default:
            error = "a bad escape in a string";
            return false;
        }
    }
}

}  // namespace

bool parseSubmission(const std::string& body, Submission& out, std::string& error) {
    // Checked before any parsing, so an oversized body costs no further work.
    if (body.size() > kMaxBodyBytes) {
        error = "the request is larger than 64 KB";
        return false;
    }
    Reader in{body};
    bool haveName = false;
    bool haveRecording = false;
    // Filled here and moved to out at the very end, so a refused body leaves out unchanged.
    Submission submission;
    in.skipSpace();
    if (!in.take('{')) {
        error = "the body is not a JSON object";
        return false;
    }
    in.skipSpace();
    // An empty object skips the loop and fails further down, where both members are asked for.
    if (!in.take('}')) {
        while (true) {
            in.skipSpace();
            std::string key;
            // After a comma a new name must follow, so a trailing comma as in {"name":"a",} ends
            // here with "expected a string".
            if (!readString(in, key, error)) return false;
            in.skipSpace();
            if (!in.take(':')) {
                error = "expected ':' after a member's name";
                return false;
            }
            in.skipSpace();
            bool* seen = nullptr;
            std::string* value = nullptr;
            if (key == "name") {
                seen = &haveName;
                value = &submission.name;
            } else if (key == "recording") {
                seen = &haveRecording;
                value = &submission.recording;
            } else {
                error = "unknown member (only \"name\" and \"recording\")";
                return false;
            }
            // A repeated member is refused rather than letting the later value win.
            if (*seen) {
                error = "\"" + key + "\" given twice";
                return false;
            }
            *seen = true;
            if (!readString(in, *value, error)) {
                std::string named = "\"";
                named += key;
                named += "\": ";
                // Puts the member in front of the message: "name": expected a string.
                error.insert(0, named);
                return false;
            }
            in.skipSpace();
            if (in.take('}')) break;
            if (!in.take(',')) {
                error = "expected ',' or '}' after a member";
                return false;
            }
        }
    }
    in.skipSpace();
    // Only white space may follow the closing brace.
    if (!in.atEnd()) {
        error = "text after the object";
        return false;
    }
    if (!haveName || !haveRecording) {
        error = "both \"name\" and \"recording\" are needed";
        return false;
    }
    out = std::move(submission);
    return true;
}

bool checkName(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "the name is empty";
        return false;
    }
    // size() counts bytes, which equals characters for a name that passes, as the loop below
    // admits only one-byte characters.
    if (name.size() > kMaxNameLength) {
        error = "the name is longer than 20 characters";
        return false;
    }
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' ||
                             c == '.';
        if (!allowed) {
            error = "the name may hold only letters, digits, spaces, '-', '_' and '.'";
            return false;
        }
    }
    // front and back need a name that is not empty, which the first check ensures. Spaces inside
    // are allowed.
    if (name.front() == ' ' || name.back() == ' ') {
        error = "the name starts or ends with a space";
        return false;
    }
    return true;
}

// The result includes its quotes. Bytes from 0x80 up pass unchanged, so the output is UTF-8
// exactly when the input is.
std::string jsonString(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&' || u == 0x7f) {
            out += "\\u00";
            out += kDigits[u >> 4];
            out += kDigits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace server
