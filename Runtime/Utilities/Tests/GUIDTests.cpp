#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Utilities/GUID.h"

namespace
{
GUID SequenceGUID()
{
    // Bytes 01 02 ... 10 in memory order.
    return GUID(0x04030201u, 0x08070605u, 0x0c0b0a09u, 0x100f0e0du);
}

std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(GUID, TextForms)
{
    EXPECT_EQ(Std(GUIDToString(SequenceGUID())), "102030405060708090a0b0c0d0e0f001");
    EXPECT_EQ(Std(GUIDToDashedString(SequenceGUID())), "10203040-5060-7080-90a0-b0c0d0e0f001");
    EXPECT_EQ(Std(GUIDToString(GUID())), std::string(32, '0'));
    char raw[33];
    raw[32] = '#';
    GUIDToString(SequenceGUID(), raw);
    EXPECT_EQ(raw[32], '#');
    EXPECT_EQ(std::string(raw, 32), "102030405060708090a0b0c0d0e0f001");
}

TEST(GUID, Parsing)
{
    const std::string text = "102030405060708090a0b0c0d0e0f001";
    EXPECT_EQ(StringToGUID(text.c_str(), 32), SequenceGUID());
    EXPECT_EQ(StringToGUID(core::string("102030405060708090A0B0C0D0E0F001")), SequenceGUID());
    EXPECT_TRUE(StringToGUID(text.c_str(), 31).IsZero());
    EXPECT_TRUE(StringToGUID((text + "0").c_str(), 33).IsZero());
    for (char bad : {'g', ' ', '\xe9', '\0'})
    {
        std::string broken = text;
        broken[17] = bad;
        EXPECT_TRUE(StringToGUID(broken.data(), 32).IsZero()) << static_cast<int>(bad);
    }
}

TEST(GUID, OrderFollowsTheText)
{
    const GUID a(0x10, 0, 0, 0); // text begins 01
    const GUID b(0x01, 0, 0, 0); // text begins 10
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
}

TEST(GUID, RandomVersionFourFromTheKernel)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid;
        ASSERT_TRUE(CreateGUID(&guid));
        const std::string text = Std(GUIDToString(guid));
        EXPECT_EQ(text[13], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[17]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(GUID, DoesNotUseOrDisturbTheCLibraryGenerator)
{
    std::srand(1234);
    const GUID first = CreateGUID();
    std::srand(1234);
    const GUID second = CreateGUID();
    EXPECT_NE(first, second);

    std::srand(99);
    const int expected[3] = {std::rand(), std::rand(), std::rand()};
    std::srand(99);
    const int a = std::rand();
    CreateGUID();
    const int b = std::rand();
    CreateGUID();
    const int c = std::rand();
    EXPECT_EQ(a, expected[0]);
    EXPECT_EQ(b, expected[1]);
    EXPECT_EQ(c, expected[2]);
}
} // namespace
