#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UTF8.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
std::vector<std::uint16_t> ToUTF16(const std::string& bytes, bool* ok)
{
    dynamic_array<std::uint16_t> out(kMemString);
    out.push_back(0x7777); // the conversion replaces, never appends
    *ok = ConvertUTF8toUTF16(bytes.data(), static_cast<std::int32_t>(bytes.size()), out);
    return std::vector<std::uint16_t>(out.begin(), out.end());
}

std::vector<std::uint32_t> ToUTF32(const std::string& bytes, bool* ok)
{
    dynamic_array<std::uint32_t> out(kMemString);
    *ok = ConvertUTF8toUTF32(core::string(bytes.data(), bytes.size()), out);
    return std::vector<std::uint32_t>(out.begin(), out.end());
}

TEST(UTF8, ReadingUTF8)
{
    struct Case
    {
        std::string bytes;
        bool ok;
        std::vector<std::uint16_t> utf16;
        std::vector<std::uint32_t> utf32;
    };
    const Case cases[] = {
        {"", true, {}, {}},
        {"A\xC3\xA9", true, {0x41, 0xE9}, {0x41, 0xE9}},
        // Supplementary characters: U+FFFD in UTF-16, the code point in UTF-32.
        {"\xF0\x9F\x98\x80", true, {0xFFFD}, {0x1F600}},
        {"\xF4\x8F\xBF\xBF", true, {0xFFFD}, {0x10FFFF}},
        {"\xF0\x90\x80\x80", true, {0xFFFD}, {0x10000}},
        {"a\xF0\x9F\x8E\xAE\xC3\xA9", true, {0x61, 0xFFFD, 0xE9}, {0x61, 0x1F3AE, 0xE9}},
        {"\xEF\xBF\xBF", true, {0xFFFF}, {0xFFFF}},
        {"\xC0\x80", false, {}, {}},         // overlong NUL
        {"\xED\xA0\x80", false, {}, {}},     // surrogate
        {"\xF4\x90\x80\x80", false, {}, {}}, // above U+10FFFF
        {"\xED\x41\x80", false, {}, {}},
        {"\x80", false, {}, {}},
        {"ok\xF8\x88\x80\x80\x80", false, {}, {}},
        {"AB\xE2", true, {0x41, 0x42}, {0x41, 0x42}},   // cut-off sequence dropped
        {"A\xF0\x9F\x98", true, {0x41}, {0x41}},        // legal prefix at the end dropped
        {"\xE2\x82\xAC\xC3", true, {0x20AC}, {0x20AC}}, // euro, then a cut-off lead
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ToUTF16(c.bytes, &ok), c.utf16) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(ToUTF32(c.bytes, &ok), c.utf32);
        EXPECT_EQ(ok, c.ok);
    }
}

// glibc's conversion of UTF-8 to UTF-16LE; empty when it refuses the text.
std::vector<std::uint16_t> IconvUTF16(const std::string& bytes)
{
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string input = bytes;
    std::vector<std::uint16_t> out(bytes.size() + 1);
    char* in = input.data();
    size_t inLeft = input.size();
    char* target = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(std::uint16_t);
    const size_t converted = iconv(converter, &in, &inLeft, &target, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<size_t>(-1))
        return {};
    out.resize(out.size() - outLeft / sizeof(std::uint16_t));
    return out;
}

TEST(UTF8, UTF16IsTheStandardFormWithEverySurrogatePairReplaced)
{
    // Outside the 16-bit range iconv writes the surrogate pair the engine replaces by one U+FFFD.
    const std::string texts[] = {
        "plain ASCII",
        "caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5\xE6\x9C\xAC \xEF\xBF\xBF",
        "\xF0\x9F\x8E\xAE game \xF0\x90\x8D\x88\xF4\x8F\xBF\xBF!",
    };
    for (const std::string& text : texts)
    {
        std::vector<std::uint16_t> expected;
        const std::vector<std::uint16_t> standard = IconvUTF16(text);
        ASSERT_FALSE(standard.empty()) << text;
        for (size_t i = 0; i < standard.size(); ++i)
        {
            const bool pair = standard[i] >= 0xD800 && standard[i] <= 0xDBFF;
            expected.push_back(pair ? 0xFFFD : standard[i]);
            i += pair ? 1 : 0;
        }
        bool ok = false;
        EXPECT_EQ(ToUTF16(text, &ok), expected) << text;
        EXPECT_TRUE(ok);
    }
}

TEST(UTF8, WritingUTF8)
{
    struct Case
    {
        std::vector<std::uint16_t> units;
        std::string plain;   // the wrappers and lenient flags
        int strictResult;    // strict flags
        size_t strictStopAt; // units consumed under strict flags
    };
    const Case cases[] = {
        {{}, "", kUTFConversionOK, 0},
        {{0x41, 0xD83D, 0xDE00}, "A\xF0\x9F\x98\x80", kUTFConversionOK, 3},
        {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF},
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
         kUTFConversionOK,
         5},
        {{0xD800, 0x41},
         "\xEF\xBF\xBD"
         "A",
         kUTFSourceIllegal,
         0},
        {{0xDC00}, "\xEF\xBF\xBD", kUTFSourceIllegal, 0},
        {{0x41, 0xD800}, "A\xEF\xBF\xBD", kUTFSourceIllegal, 1},
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", kUTFSourceIllegal, 0},
    };
    for (const Case& c : cases)
    {
        const std::int32_t count = static_cast<std::int32_t>(c.units.size());
        core::string out(kMemString);
        EXPECT_TRUE(ConvertUTF16toUTF8(c.units.data(), count, out));
        EXPECT_EQ(std::string(out.c_str(), out.size()), c.plain);
        // Whatever the wrappers write, the strict reader takes back.
        bool ok = false;
        ToUTF16(c.plain, &ok);
        EXPECT_TRUE(ok);

        std::uint8_t buffer[64];
        const std::uint16_t* source = c.units.data();
        std::uint8_t* target = buffer;
        EXPECT_EQ(ConvertUTF16toUTF8Range(&source, source + count, &target, buffer + sizeof(buffer),
                                          kUTFStrictConversion),
                  c.strictResult);
        EXPECT_EQ(static_cast<size_t>(source - c.units.data()), c.strictStopAt);
    }
}

TEST(UTF8, BoundedOutputStopsBeforeACharacterThatDoesNotFit)
{
    const std::uint16_t units[] = {0x41, 0x20AC};
    std::uint8_t buffer[3] = {0, 0, 0};
    const std::uint16_t* source = units;
    std::uint8_t* target = buffer;
    EXPECT_EQ(ConvertUTF16toUTF8Range(&source, units + 2, &target, buffer + 3, kUTFLenientConversion),
              kUTFTargetExhausted);
    EXPECT_EQ(source, units + 1);
    EXPECT_EQ(target, buffer + 1);
    EXPECT_EQ(buffer[1], 0);
}

TEST(UTF8, WritingFromUTF32)
{
    dynamic_array<std::uint32_t> points(kMemString);
    for (std::uint32_t p : {0x41u, 0x10FFFFu, 0x110000u, 0x200000u, 0xD800u})
        points.push_back(p);
    core::string out(kMemString);
    EXPECT_TRUE(ConvertUTF32toUTF8(points, out));
    EXPECT_EQ(std::string(out.c_str(), out.size()), "A\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(out.c_str()[out.size()], '\0');
}

TEST(UTF8, LegalAndValidSequences)
{
    struct Case
    {
        std::string bytes;
        bool legal; // as one sequence
        bool valid; // as a buffer
    };
    const Case cases[] = {
        {"A", true, true},
        {"\xC2\x80", true, true},
        {"\xC1\xBF", false, false},
        {"\xE0\x9F\xBF", false, false},
        {"\xED\xA0\x80", false, true},
        {"\xF0\x8F\xBF\xBF", false, false},
        {"\xF4\x90\x80\x80", false, true},
        {"\xF7\xBF\xBF\xBF", false, true},
        {"\xE2\x82", false, false},
        {"\xF8\x88\x80\x80\x80", false, false},
        {"\x80", false, false},
    };
    for (const Case& c : cases)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(IsLegalUTF8(bytes, static_cast<std::int32_t>(c.bytes.size())), c.legal)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(IsValidUTF8(bytes, c.bytes.size()), c.valid) << testing::PrintToString(c.bytes);
    }
    EXPECT_TRUE(IsValidUTF8(nullptr, 0));
}

TEST(UTF16String, ConvertsOwnsAndFreesUnderItsLabel)
{
    RecordingAllocator recording;
    {
        UTF16String text("h\xC3\xA9llo", recording.GetLabel());
        EXPECT_EQ(recording.GetLastRequestSize(), 12u);
        EXPECT_EQ(text.GetLength(), 5);
        EXPECT_TRUE(text.GetOwns());
        EXPECT_EQ(text.GetData()[1], 0xE9);

        UTF16String copy(text, recording.GetLabel());
        EXPECT_EQ(recording.GetLastRequestSize(), 10u);
        EXPECT_NE(copy.GetData(), text.GetData());
        EXPECT_EQ(copy.GetData()[4], 'o');
        EXPECT_EQ(recording.GetLiveCount(), 2);

        copy.AssignUTF8("x");
        EXPECT_EQ(copy.GetLabel(), kMemUTF16String);
        EXPECT_EQ(recording.GetLiveCount(), 1);
    }
    EXPECT_EQ(recording.GetLiveCount(), 0);

    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_FALSE(empty.GetOwns());
    // Fonts and text input read one unit per character.
    UTF16String emoji("\xF0\x9F\x98\x80!", kMemUTF16String);
    ASSERT_EQ(emoji.GetLength(), 2);
    EXPECT_EQ(emoji.GetData()[0], 0xFFFD);
    EXPECT_EQ(emoji.GetData()[1], '!');
    UTF16String bad("a\xC0\x80", kMemUTF16String);
    EXPECT_EQ(bad.GetLength(), 0);
    EXPECT_EQ(bad.GetData(), nullptr);
}
} // namespace
