#include "Runtime/Utilities/DateTime.h"

#include <sys/time.h>

#include "Runtime/Utilities/Word.h"

namespace
{
const int kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

int DaysInMonth(int year, int monthIndex)
{
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return monthIndex == 1 && IsLeapYear(year) ? 29 : kLengths[monthIndex];
}

// Reads up to maxDigits decimal digits at *cursor into value; false (cursor unchanged) when there
// is no digit.
bool ReadDigits(const char*& cursor, int maxDigits, int& value)
{
    int count = 0;
    int result = 0;
    while (count < maxDigits && cursor[count] >= '0' && cursor[count] <= '9')
    {
        result = result * 10 + (cursor[count] - '0');
        ++count;
    }
    if (count == 0)
        return false;
    cursor += count;
    value = result;
    return true;
}
} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

DateTime DateTimeFromComponents(int year, int month, int day, int hour, int minute, int second, int ticks)
{
    if (month < 1 || month > 12)
        return DateTime();
    const std::int64_t y = static_cast<std::int64_t>(year) - 1;
    const std::int64_t days = static_cast<std::int64_t>(day) - 1 +
                              kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] + 365 * y + y / 4 -
                              y / 100 + y / 400;
    DateTime result;
    result.ticks = (((days * 24 + hour) * 60 + minute) * 60 + second) * kDateTimeTicksPerSecond + ticks;
    return result;
}

void DateTimeToComponents(DateTime time, int& year, int& month, int& day, int& hour, int& minute, int& second,
                          int& ticks)
{
    const std::int64_t t = time.ticks;
    ticks = static_cast<int>(t % kDateTimeTicksPerSecond);
    const std::int64_t totalSeconds = t / kDateTimeTicksPerSecond;
    second = static_cast<int>(totalSeconds % 60);
    const std::int64_t totalMinutes = totalSeconds / 60;
    minute = static_cast<int>(totalMinutes % 60);
    const std::int64_t totalHours = totalMinutes / 60;
    hour = static_cast<int>(totalHours % 24);
    const std::int64_t days = totalHours / 24;

    std::int64_t y = (days * 400 + 97) / 146097;
    std::int64_t dayOfYear = days - (365 * y + y / 4 - y / 100 + y / 400);
    int currentYear = static_cast<int>(y + 1);
    int monthIndex = 0;
    while (dayOfYear >= DaysInMonth(currentYear, monthIndex))
    {
        dayOfYear -= DaysInMonth(currentYear, monthIndex);
        if (++monthIndex == 12)
        {
            monthIndex = 0;
            ++currentYear;
        }
    }
    year = currentYear;
    month = monthIndex + 1;
    day = static_cast<int>(dayOfYear) + 1;
}

DateTime DateTimeFromUnixSeconds(std::int64_t seconds)
{
    DateTime result;
    result.ticks = seconds * kDateTimeTicksPerSecond + kDateTimeUnixEpochTicks;
    return result;
}

void DateTimeFromUnixSeconds(std::int64_t seconds, DateTime& out)
{
    out = DateTimeFromUnixSeconds(seconds);
}

DateTime DateTimeFromUnixMicroseconds(std::int64_t microseconds)
{
    DateTime result;
    result.ticks = microseconds * 10 + kDateTimeUnixEpochTicks;
    return result;
}

DateTime DateTimeNow()
{
    timeval now = {};
    gettimeofday(&now, nullptr);
    DateTime result;
    result.ticks = static_cast<std::int64_t>(now.tv_sec) * kDateTimeTicksPerSecond +
                   static_cast<std::int64_t>(now.tv_usec) * 10 + kDateTimeUnixEpochTicks;
    return result;
}

DateTime DateTimeTruncateToSeconds(DateTime time)
{
    DateTime result;
    result.ticks = (time.ticks / kDateTimeTicksPerSecond) * kDateTimeTicksPerSecond;
    return result;
}

std::int64_t DateTimeSecondsBetween(DateTime from, DateTime to)
{
    return (to.ticks - from.ticks) / kDateTimeTicksPerSecond;
}

DateTime DateTimeFromISO8601(const core::string& text)
{
    int fields[6] = {1, 1, 1, 0, 0, 0};
    static const int kWidths[6] = {4, 2, 2, 2, 2, 2};
    static const char kSeparators[6] = {'\0', '-', '-', 'T', ':', ':'};
    int fraction = 0;

    const char* cursor = text.c_str();
    bool matching = true;
    for (int i = 0; i < 6 && matching; ++i)
    {
        if (kSeparators[i] != '\0')
        {
            if (*cursor != kSeparators[i])
                break;
            ++cursor;
        }
        matching = ReadDigits(cursor, kWidths[i], fields[i]);
    }
    if (matching && *cursor == '.')
    {
        ++cursor;
        const char* digits = cursor;
        int value = 0;
        if (ReadDigits(cursor, 7, value))
        {
            // Pad on the right to seven digits: ".5" is half a second.
            for (long padded = cursor - digits; padded < 7; ++padded)
                value *= 10;
            fraction = value;
        }
    }

    // The month selects a row of the day table; text naming no real month is not a time stamp.
    if (fields[1] < 1 || fields[1] > 12)
        return DateTime();
    return DateTimeFromComponents(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fraction);
}

void DateTimeToISO8601(DateTime time, core::string& out, int fractionDigits)
{
    int year, month, day, hour, minute, second, ticks;
    DateTimeToComponents(time, year, month, day, hour, minute, second, ticks);

    char buffer[64];
    int length = FormatBuffer(buffer, sizeof(buffer), "%04i-%02i-%02iT%02i:%02i:%02i", year, month, day, hour,
                              minute, second);
    if (length < 0 || length >= static_cast<int>(sizeof(buffer)))
        length = 0;

    const int fraction = ticks < 0 ? ticks + static_cast<int>(kDateTimeTicksPerSecond) : ticks;
    int digits = 0;
    if (fractionDigits > 0)
        digits = fractionDigits > 7 ? 7 : fractionDigits;
    else if (fractionDigits == -1 && fraction != 0)
    {
        digits = 7;
        int rest = fraction;
        while (rest % 10 == 0)
        {
            rest /= 10;
            --digits;
        }
    }

    if (digits > 0)
    {
        char fractionText[16];
        FormatBuffer(fractionText, sizeof(fractionText), "%07d", fraction);
        buffer[length++] = '.';
        for (int i = 0; i < digits; ++i)
            buffer[length++] = fractionText[i];
    }
    buffer[length++] = 'Z';
    buffer[length] = '\0';
    out.assign(buffer, static_cast<size_t>(length));
}
