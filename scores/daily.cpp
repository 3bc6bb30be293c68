/*
 * Converts between calendar days, day numbers and text, and derives a day's seed by hashing its
 * text. A Unix time becomes a day number, then a CalendarDay, which dailySeed formats and hashes;
 * a change to formatDay's output would therefore change the seeds.
 */
#include "scores/daily.h"

#include <cstdio>

#include "scores/sha256.h"

namespace {

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Rounds down where plain division rounds towards zero: -1 / 86400 is 0, but the second before
// 1970 belongs to day -1.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::uint32_t dailySeed(const CalendarDay& day) {
    const std::string text = kDailySeedPrefix + formatDay(day);
    Sha256 hash;
    sha256Start(hash);
    sha256Add(hash, text.data(), text.size());
    unsigned char digest[32];
    sha256Finish(hash, digest);
    // Joined by shifts, first byte highest, so the seed does not depend on the machine's byte
    // order.
    const std::uint32_t first = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                                (std::uint32_t{digest[2]} << 8) | std::uint32_t{digest[3]};
    return first >> 1;
}

// Counted in 400-year eras of 146097 days, years starting in March so that
// the leap day comes last.
std::int64_t dayNumber(const CalendarDay& day) {
    // January and February count as the last months of the year before.
    const std::int64_t year = day.month <= 2 ? day.year - 1 : day.year;
    const std::int64_t era = floorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = day.month > 2 ? day.month - 3 : day.month + 9;
    // The fraction gives the days before a month counted from March: 31 for April (155 / 5), 61
    // for May (308 / 5).
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 days lie between 0000-03-01 and 1970-01-01, which makes the latter day 0.
    return era * 146097 + dayOfEra - 719468;
}

CalendarDay dayFromNumber(std::int64_t number) {
    const std::int64_t shifted = number + 719468;
    const std::int64_t era = floorDivide(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    // Leap days are taken out before dividing by 365: day 1460 is the leap day ending year 3, and
    // (1460 - 1) / 365 gives 3 where 1460 / 365 would give 4.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula of dayNumber: day 30 gives 152 / 153 = 0, March, and day 31 gives
    // 157 / 153 = 1, April.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CalendarDay day;
    day.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    day.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    day.year = static_cast<int>(yearOfEra + era * 400 + (day.month <= 2 ? 1 : 0));
    return day;
}

std::int64_t dayOfUnixTime(std::int64_t seconds) { return floorDivide(seconds, 86400); }

std::string formatDay(const CalendarDay& day) {
    char text[16];
    // The remainders keep out-of-range fields short enough for the buffer; year 12345 is written
    // as 2345.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year % 10000, day.month % 100,
                  day.day % 100);
    return text;
}

bool parseDay(const char* text, CalendarDay& out) {
    if (text == nullptr) return false;
    int fields[3] = {0, 0, 0};
    constexpr int kWidths[3] = {4, 2, 2};
    const char* at = text;
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < kWidths[f]; ++i, ++at) {
            // A string that is too short stops here, as its terminator is no digit, so nothing
            // past it is read.
            if (*at < '0' || *at > '9') return false;
            fields[f] = fields[f] * 10 + (*at - '0');
        }
        if (*at != (f < 2 ? '-' : '\0')) return false;
        ++at;
    }
    // The month's range is tested before daysInMonth uses it as an index.
    if (fields[0] < 1 || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 ||
        fields[2] > daysInMonth(fields[0], fields[1])) {
        return false;
    }
    out = CalendarDay{fields[0], fields[1], fields[2]};
    return true;
}
