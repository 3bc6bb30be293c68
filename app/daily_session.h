// What every entry point shares of the daily battle: which day it is, the
// seed the session starts from, and how its recordings are named. Where the
// files go and how they are made is each system's own.
#pragma once

#include <cstdint>
#include <string>

#include "scores/daily.h"

// The UTC day of a Unix time; the session then starts from its seed.
CalendarDay startDailyBattle(std::int64_t unixSeconds);

// The `n`th recording of `day` (from 1): "YYYY-MM-DD.rec", then
// "YYYY-MM-DD-2.rec" and on. A session never writes over an earlier one.
std::string dailyRecordingName(const CalendarDay& day, int n);
inline constexpr int kMostDailyRecordings = 1000;

// The line the game prints once it records, which the page also reads.
std::string dailyRecordingNotice(const CalendarDay& day, const std::string& path);
