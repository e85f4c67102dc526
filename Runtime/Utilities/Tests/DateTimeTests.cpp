#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Runtime/Utilities/DateTime.h"

namespace
{
struct Components
{
    int year, month, day, hour, minute, second, ticks;
};

Components ToComponents(DateTime time)
{
    Components c = {};
    DateTimeToComponents(time, c.year, c.month, c.day, c.hour, c.minute, c.second, c.ticks);
    return c;
}

void ExpectComponents(DateTime time, const Components& expected)
{
    const Components c = ToComponents(time);
    EXPECT_EQ(c.year, expected.year);
    EXPECT_EQ(c.month, expected.month);
    EXPECT_EQ(c.day, expected.day);
    EXPECT_EQ(c.hour, expected.hour);
    EXPECT_EQ(c.minute, expected.minute);
    EXPECT_EQ(c.second, expected.second);
    EXPECT_EQ(c.ticks, expected.ticks);
}

std::string ToISO(DateTime time, int digits)
{
    core::string out;
    DateTimeToISO8601(time, out, digits);
    return out.c_str();
}

TEST(DateTime, EpochAndZero)
{
    EXPECT_EQ(DateTime().ticks, 0);
    EXPECT_EQ(DateTimeFromComponents(1970, 1, 1, 0, 0, 0, 0).ticks, 621355968000000000);
    EXPECT_EQ(DateTimeFromUnixSeconds(0).ticks, 621355968000000000);
    DateTime out;
    DateTimeFromUnixSeconds(1, out);
    EXPECT_EQ(out.ticks, 621355968000000000 + 10000000);
    EXPECT_EQ(DateTimeFromUnixMicroseconds(3).ticks, 621355968000000030);
    ExpectComponents(DateTime(), {1, 1, 1, 0, 0, 0, 0});
}

TEST(DateTime, ComponentsRoundTripAtCalendarEdges)
{
    const DateTime lastTick = {DateTimeFromComponents(2017, 1, 1, 0, 0, 0, 0).ticks - 1};
    ExpectComponents(lastTick, {2016, 12, 31, 23, 59, 59, 9999999});
    ExpectComponents(DateTimeFromComponents(2016, 2, 29, 12, 0, 0, 0), {2016, 2, 29, 12, 0, 0, 0});
    ExpectComponents(DateTimeFromComponents(2100, 2, 29, 0, 0, 0, 0), {2100, 3, 1, 0, 0, 0, 0});
    ExpectComponents(DateTimeFromComponents(2000, 2, 29, 0, 0, 0, 0), {2000, 2, 29, 0, 0, 0, 0});
    ExpectComponents(DateTimeFromComponents(9999, 12, 31, 23, 59, 59, 9999999),
                     {9999, 12, 31, 23, 59, 59, 9999999});
    // Fields beyond their range add on.
    ExpectComponents(DateTimeFromComponents(2017, 1, 1, 25, 0, 61, 0), {2017, 1, 2, 1, 1, 1, 0});
}

TEST(DateTime, LeapYears)
{
    EXPECT_TRUE(IsLeapYear(2016));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_FALSE(IsLeapYear(2017));
}

TEST(DateTime, AgreesWithTheCLibraryCalendar)
{
    // From before the epoch to far after it, in steps that visit every day of the year.
    for (std::int64_t seconds = -2208988800; seconds < 32503680000; seconds += 86400LL * 37 + 3607)
    {
        const time_t t = static_cast<time_t>(seconds);
        tm utc = {};
        ASSERT_NE(gmtime_r(&t, &utc), nullptr);
        const DateTime time = DateTimeFromUnixSeconds(seconds);
        ExpectComponents(
            time, {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0});
        EXPECT_EQ(DateTimeFromComponents(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                         utc.tm_min, utc.tm_sec, 0)
                      .ticks,
                  time.ticks);

        char expected[64];
        strftime(expected, sizeof(expected), "%Y-%m-%dT%H:%M:%SZ", &utc);
        ASSERT_EQ(ToISO(time, 0), expected);
    }
}

TEST(DateTime, TruncationAndDifferences)
{
    const DateTime a = DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 2500000);
    EXPECT_EQ(DateTimeTruncateToSeconds(a).ticks, DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 0).ticks);
    const DateTime b = {a.ticks - 15000000};
    EXPECT_EQ(DateTimeSecondsBetween(a, b), -1);
    EXPECT_EQ(DateTimeSecondsBetween(b, a), 1);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
}

TEST(DateTime, NowFollowsTheWallClock)
{
    const std::int64_t before = static_cast<std::int64_t>(time(nullptr));
    const DateTime now = DateTimeNow();
    const std::int64_t after = static_cast<std::int64_t>(time(nullptr));
    EXPECT_GE(DateTimeSecondsBetween(DateTimeFromUnixSeconds(before), now), 0);
    EXPECT_LE(DateTimeSecondsBetween(now, DateTimeFromUnixSeconds(after + 1)), 1);
    EXPECT_GE(now.ticks, DateTimeFromUnixSeconds(before).ticks);
}

TEST(DateTime, ParsesISO8601)
{
    struct ParseCase
    {
        const char* text;
        Components expected;
    };
    const ParseCase cases[] = {
        {"2017-05-03T10:20:30.25Z", {2017, 5, 3, 10, 20, 30, 2500000}},
        {"2017-05-03", {2017, 5, 3, 0, 0, 0, 0}},
        {"2017-05-03T10:20:30+02:00", {2017, 5, 3, 10, 20, 30, 0}},
        {"2017-05-03T10:20:30.1234567891", {2017, 5, 3, 10, 20, 30, 1234567}},
        {"2017-05-03T10", {2017, 5, 3, 10, 0, 0, 0}},
        {"2017", {2017, 1, 1, 0, 0, 0, 0}},
        {"2017-5-3", {2017, 5, 3, 0, 0, 0, 0}},
        {"2017/05/03", {2017, 1, 1, 0, 0, 0, 0}},
        {"", {1, 1, 1, 0, 0, 0, 0}},
        {"nonsense", {1, 1, 1, 0, 0, 0, 0}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        ExpectComponents(DateTimeFromISO8601(c.text), c.expected);
    }
    EXPECT_EQ(DateTimeFromISO8601("").ticks, 0);
}

TEST(DateTime, TextWithoutARealMonthGivesTheZeroValue)
{
    const char* invalid[] = {"2017-00-03", "2017-13-01", "2017-99-01T10:00:00Z"};
    for (const char* text : invalid)
        EXPECT_EQ(DateTimeFromISO8601(text).ticks, 0) << text;
    EXPECT_EQ(DateTimeFromComponents(2017, 0, 1, 0, 0, 0, 0).ticks, 0);
    EXPECT_EQ(DateTimeFromComponents(2017, 13, 1, 0, 0, 0, 0).ticks, 0);
}

TEST(DateTime, WritesISO8601WithTheRequestedFraction)
{
    const DateTime t = DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 2500000);
    struct FormatCase
    {
        int digits;
        const char* expected;
    };
    const FormatCase cases[] = {
        {-1, "2017-05-03T10:20:30.25Z"},     {0, "2017-05-03T10:20:30Z"},
        {1, "2017-05-03T10:20:30.2Z"},       {3, "2017-05-03T10:20:30.250Z"},
        {7, "2017-05-03T10:20:30.2500000Z"}, {9, "2017-05-03T10:20:30.2500000Z"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(ToISO(t, c.digits), c.expected) << c.digits;

    // Digits are cut, never rounded.
    EXPECT_EQ(ToISO(DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 9999999), 2), "2017-05-03T10:20:30.99Z");
    EXPECT_EQ(ToISO(DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 1), -1), "2017-05-03T10:20:30.0000001Z");
    EXPECT_EQ(ToISO(DateTimeFromComponents(2017, 5, 3, 10, 20, 30, 0), -1), "2017-05-03T10:20:30Z");

    core::string labelled(kMemFile);
    DateTimeToISO8601(t, labelled, 0);
    EXPECT_EQ(labelled.get_memory_label(), kMemFile);

    // Text written with every digit reads back to the same stamp.
    EXPECT_EQ(DateTimeFromISO8601(ToISO(t, 7).c_str()).ticks, t.ticks);
}
} // namespace
