#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingUTF16String.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
class ScriptingUTF16String : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

MonoString* Managed(const std::string& utf8)
{
    MonoString* string = mono_string_new_wrapper(utf8.c_str());
    EXPECT_NE(string, nullptr);
    return string;
}

TEST_F(ScriptingUTF16String, BorrowingPointsAtTheManagedCharactersAndNeverFreesThem)
{
    RecordingAllocator recording;
    MonoString* managed = Managed("h\xC3\xA9llo");
    {
        UTF16String buffer("owned first", recording.GetLabel());
        ASSERT_TRUE(buffer.GetOwns());
        BorrowFrom(buffer, managed);
        // The owned block went back before the borrow.
        EXPECT_EQ(recording.GetLiveCount(), 0);
        EXPECT_EQ(buffer.GetData(), GetScriptingStringChars(managed));
        EXPECT_EQ(buffer.GetLength(), 5);
        EXPECT_FALSE(buffer.GetOwns());
        EXPECT_EQ(buffer.GetLabel(), recording.GetLabel());

        // A copy of a borrowing buffer owns its own units.
        UTF16String copy(buffer);
        EXPECT_TRUE(copy.GetOwns());
        EXPECT_NE(copy.GetData(), buffer.GetData());
        ASSERT_EQ(copy.GetLength(), 5);
        EXPECT_EQ(std::memcmp(copy.GetData(), buffer.GetData(), 10), 0);
        EXPECT_EQ(recording.GetLiveCount(), 1);
    }
    // Only the copy's block was freed; the managed string is intact.
    EXPECT_EQ(recording.GetFreeCalls(), 2);
    EXPECT_EQ(recording.GetLiveCount(), 0);
    EXPECT_EQ(RuntimeUtf8(managed), "h\xC3\xA9llo");
}

TEST_F(ScriptingUTF16String, NullAndEmptyManagedStringsGiveTheEmptyBuffer)
{
    for (MonoString* managed : {static_cast<MonoString*>(nullptr), Managed("")})
    {
        UTF16String buffer("text", kMemUTF16String);
        BorrowFrom(buffer, managed);
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetLength(), 0);
        EXPECT_FALSE(buffer.GetOwns());
        EXPECT_EQ(ToScriptingString(buffer), nullptr);
    }
    EXPECT_EQ(ToScriptingString(UTF16String("", kMemUTF16String)), nullptr);
    EXPECT_EQ(ToScriptingString(UTF16String(kMemUTF16String)), nullptr);
}

TEST_F(ScriptingUTF16String, BuffersBecomeManagedStringsWithTheSameText)
{
    struct Case
    {
        std::string text;
        std::string managed; // as the runtime reads the string back
    };
    const Case cases[] = {
        {"a", "a"},
        {"Player", "Player"},
        {"h\xC3\xA9llo", "h\xC3\xA9llo"},
        // A UTF-16 buffer holds one unit per character: U+FFFD above U+FFFF.
        {"smile \xF0\x9F\x98\x80", "smile \xEF\xBF\xBD"},
        {std::string(1000, 'q') + "\xE2\x82\xAC", std::string(1000, 'q') + "\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
    {
        const UTF16String owned(c.text.c_str(), kMemUTF16String);
        MonoString* managed = ToScriptingString(owned);
        ASSERT_NE(managed, nullptr) << c.text;
        EXPECT_EQ(GetScriptingStringLength(managed), owned.GetLength());
        EXPECT_EQ(RuntimeUtf8(managed), c.managed);

        // Borrowed units go back out as a new string of their own.
        UTF16String borrowed(kMemUTF16String);
        BorrowFrom(borrowed, managed);
        MonoString* again = ToScriptingString(borrowed);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, managed);
        EXPECT_EQ(RuntimeUtf8(again), c.managed);
    }
}

TEST_F(ScriptingUTF16String, PropertyNameHashIsTheCrcOfTheUtf8Text)
{
    struct Case
    {
        std::string utf8;
        std::uint32_t crc; // zlib's crc32 of the UTF-8 bytes
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0x352441C2u},
        {"_MainTex", 0x6D6A83C9u},
        {"h\xC3\xA9llo", 0x9E3B8236u},
        {"smile \xF0\x9F\x98\x80", 0x6D9B76AAu},
        {std::string(600, 'x'), 0xDF9F14D2u}, // longer than one piece of the ASCII path
    };
    for (const Case& c : cases)
    {
        MonoString* managed = Managed(c.utf8);
        EXPECT_EQ(ComputeCRC32OfScriptingString(managed), c.crc) << c.utf8;
        EXPECT_EQ(ComputeCRC32OfScriptingString(managed), ComputeCRC32OfString(c.utf8.c_str())) << c.utf8;
    }
    EXPECT_EQ(ComputeCRC32OfScriptingString(nullptr), 0u);
}
} // namespace
