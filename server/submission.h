// What a client sends to submit a run, read without trusting any of it: a
// JSON object {"name": "...", "recording": "..."} and nothing else.
#pragma once

#include <cstddef>
#include <string>

namespace server {

// A request body larger than this is refused before it is read.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;

// Names are shown to everyone: 1 to 20 characters of letters, digits,
// space, '-', '_' and '.', neither starting nor ending with a space.
inline constexpr std::size_t kMaxNameLength = 20;

struct Submission {
    std::string name;
    std::string recording;
};

// Reads a body of exactly one object with the two string members, in any
// order, with JSON's escapes. False with a short reason in `error` for
// anything else: other members, a member twice, bad escapes or UTF-8,
// trailing text.
bool parseSubmission(const std::string& body, Submission& out, std::string& error);

// True when `name` may be stored and shown; otherwise the reason.
bool checkName(const std::string& name, std::string& error);

// `text` as a JSON string literal, quotes included; '<', '>' and '&' are
// escaped too, so that a name can never close a script or open a tag.
std::string jsonString(const std::string& text);

}  // namespace server
