#pragma once
// Calendar time stamps: a signed count of 100-nanosecond ticks since 0001-01-01T00:00:00 in the
// proleptic Gregorian calendar, always UTC. The zero value means "no time". Conversions to and
// from calendar fields, Unix time, the wall clock and ISO 8601 text. Pure functions apart from
// DateTimeNow; any thread may call them.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct DateTime
{
    std::int64_t ticks = 0;

    friend bool operator<(const DateTime& a, const DateTime& b) { return a.ticks < b.ticks; }
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
};

constexpr std::int64_t kDateTimeTicksPerSecond = 10000000;
constexpr std::int64_t kDateTimeUnixEpochTicks = 621355968000000000;

bool IsLeapYear(int year);

// Fields beyond their range add on (31 February is early March). A month outside 1 to 12 has no
// place in the calendar and gives the zero DateTime.
DateTime DateTimeFromComponents(int year, int month, int day, int hour, int minute, int second, int ticks);
// The calendar fields of a non-negative time stamp.
void DateTimeToComponents(DateTime time, int& year, int& month, int& day, int& hour, int& minute, int& second,
                          int& ticks);

DateTime DateTimeFromUnixSeconds(std::int64_t seconds);
void DateTimeFromUnixSeconds(std::int64_t seconds, DateTime& out);
DateTime DateTimeFromUnixMicroseconds(std::int64_t microseconds);
// The wall clock at microsecond resolution.
DateTime DateTimeNow();

DateTime DateTimeTruncateToSeconds(DateTime time);
// Whole seconds from one stamp to the other, truncated toward zero.
std::int64_t DateTimeSecondsBetween(DateTime from, DateTime to);

// Reads "YYYY-MM-DDThh:mm:ss.fffffff" as far as the text matches; the fields not reached keep
// 0001-01-01T00:00:00. Anything after the fraction (a 'Z', a zone) is ignored. A month outside
// 1 to 12 makes the whole text invalid: the result is the zero DateTime.
DateTime DateTimeFromISO8601(const core::string& text);
// Writes "YYYY-MM-DDThh:mm:ss", the fraction and "Z" into out (which keeps its label).
// fractionDigits: 0 none; 1 to 7 that many digits (cut, not rounded; more than 7 keeps 7); -1 the
// shortest exact fraction, none when the stamp is on a whole second.
void DateTimeToISO8601(DateTime time, core::string& out, int fractionDigits);
