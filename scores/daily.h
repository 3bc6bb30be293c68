// The daily battle: one seed per UTC day, worked out from the date alone, so
// that every build and the server agree on it without asking anyone.
#pragma once

#include <cstdint>
#include <string>

// A day of the proleptic Gregorian calendar.
struct CalendarDay {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// The hashed text is this prefix followed by the date as "YYYY-MM-DD".
inline constexpr const char* kDailySeedPrefix = "vantrelle daily battle ";

// The first 31 bits of SHA-256(kDailySeedPrefix + "YYYY-MM-DD"): a seed from
// 0 to 2^31 - 1, as a recording's header takes.
std::uint32_t dailySeed(const CalendarDay& day);

// Days since 1970-01-01 and back.
std::int64_t dayNumber(const CalendarDay& day);
CalendarDay dayFromNumber(std::int64_t number);

// The UTC day a Unix time (seconds) falls in, as a day number.
std::int64_t dayOfUnixTime(std::int64_t seconds);

// "YYYY-MM-DD", years 0 to 9999.
std::string formatDay(const CalendarDay& day);
// Exactly "YYYY-MM-DD" naming a real day of years 1 to 9999; false otherwise.
bool parseDay(const char* text, CalendarDay& out);
