#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/VersionNumber.h"

namespace
{
EngineVersion Parse(const char* text)
{
    EngineVersion version;
    ParseEngineVersion(version, text);
    return version;
}

TEST(VersionNumber, ParsesVersionTexts)
{
    struct ParseCase
    {
        const char* text;
        EngineVersion expected;
        const char* report; // expected message, or null for none
    };
    const ParseCase cases[] = {
        {"12.7.1p2", {12, 7, 1, 3, 2}, nullptr},
        {"12.7", {12, 7, 0, 2, 0}, nullptr},
        {"12.", {12, 0, 0, 2, 0}, nullptr},
        {"12.7.0B1", {12, 7, 0, 1, 1}, nullptr},
        {"12.7.0x7", {12, 7, 0, 4, 0}, nullptr},
        {"12.7.0a", {12, 7, 0, 0, 0}, nullptr},
        {"", {0, 0, 0, 2, 0}, nullptr},
        {"12.7.0f3-extra", {12, 7, 0, 2, 3}, nullptr},
        {"2031.4.2f7", {2031, 4, 2, 2, 7}, nullptr},
        {"12-7",
         {12, 0, 0, 0, 0},
         "Invalid version provided - separator (.) or end of string expected, got -"},
        {"12.7.0q1",
         {12, 7, 0, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"12.7.0fz",
         {12, 7, 0, 2, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got z"},
        {"v12",
         {0, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"12.x",
         {12, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
        // Digits beyond the field's range saturate rather than wrap.
        {"99999999999.4294967297.1f1", {INT32_MAX, INT32_MAX, 1, 2, 1}, nullptr},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture capture;
        const EngineVersion version = Parse(c.text);
        EXPECT_EQ(version.major, c.expected.major);
        EXPECT_EQ(version.minor, c.expected.minor);
        EXPECT_EQ(version.revision, c.expected.revision);
        EXPECT_EQ(version.releaseType, c.expected.releaseType);
        EXPECT_EQ(version.releaseNumber, c.expected.releaseNumber);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        if (c.report == nullptr)
        {
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.report);
            EXPECT_EQ(entries[0].mode, kLogModeError);
        }
    }
}

TEST(VersionNumber, ParsingStartsFromZero)
{
    EngineVersion version = {5, 5, 5, 5, 5};
    LogCapture capture;
    ParseEngineVersion(version, "v");
    EXPECT_TRUE(version == EngineVersion());
}

TEST(VersionNumber, ComparesFieldByFieldInOrder)
{
    struct OrderCase
    {
        const char* lower;
        const char* higher;
    };
    const OrderCase cases[] = {
        {"12.7.0f3", "12.7.1a1"}, {"12.7.0b9", "12.7.0f1"}, {"11.9.9p9", "12.0.0a0"},
        {"12.7.0f3", "12.7.0f4"}, {"12.7.0p9", "12.7.0x"},  {"12.6.9", "12.7.0a1"},
    };
    for (const OrderCase& c : cases)
    {
        const EngineVersion low = Parse(c.lower);
        const EngineVersion high = Parse(c.higher);
        EXPECT_TRUE(low < high) << c.lower << " < " << c.higher;
        EXPECT_FALSE(high < low) << c.lower << " < " << c.higher;
        EXPECT_TRUE(high > low) << c.lower << " < " << c.higher;
        EXPECT_FALSE(low > high) << c.lower << " < " << c.higher;
        EXPECT_FALSE(low == high) << c.lower << " < " << c.higher;
    }
    const EngineVersion a = Parse("12.7.0f3");
    const EngineVersion b = Parse("12.7.0f3");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a > b);
}

TEST(VersionNumber, CurrentVersionIsTheBuildsShortVersion)
{
    const EngineVersion& current = GetCurrentEngineVersion();
    EXPECT_TRUE(current == Parse(GetShortBuildVersion()));
    EXPECT_GT(current.major, 0);

    EngineVersion stamp;
    std::memcpy(&stamp, &current, sizeof(stamp));
    EXPECT_TRUE(stamp == current);
}
} // namespace
