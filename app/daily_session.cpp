/*
 * Turns a Unix time into that day's seeded session, and builds the file name and printed notice
 * for the day's recordings.
 */
#include "app/daily_session.h"

#include "platform/session.h"

CalendarDay startDailyBattle(std::int64_t unixSeconds) {
    const CalendarDay day = dayFromNumber(dayOfUnixTime(unixSeconds));
    platform::playWithSeed(dailySeed(day));
    return day;
}

std::string dailyRecordingName(const CalendarDay& day, int n) {
    // Zero or a negative n gives the same plain name as 1.
    return formatDay(day) + (n <= 1 ? "" : "-" + std::to_string(n)) + ".rec";
}

std::string dailyRecordingNotice(const CalendarDay& day, const std::string& path) {
    return "vantrelle: today's battle (" + formatDay(day) + ", UTC) is recorded to " + path +
           "; the first play-through's score counts";
}
