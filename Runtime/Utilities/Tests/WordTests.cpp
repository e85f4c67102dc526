#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Utilities/Word.h"

namespace
{
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(Word, ComparisonFoldsOnlyAsciiLetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int strCmp;  // exact difference of the first differing bytes
        int strICmp; // the same after folding
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABD", 'a' - 'A', 'c' - 'd'},
        {"a[", "A{", 'a' - 'A', '[' - '{'},
        {"ABC", "abc", 'A' - 'a', 0},
        {"ab", "abc", -'c', -'c'},
        {"abc", "ab", 'c', 'c'},
        {"", "", 0, 0},
        {"\xe9", "\xc9", 0xe9 - 0xc9, 0xe9 - 0xc9}, // bytes above 127 are not folded
        {"\xff", "a", 0xff - 'a', 0xff - 'a'},      // bytes compare as unsigned
        {"Z", "z", 'Z' - 'z', 0},
        {"@", "`", '@' - '`', '@' - '`'}, // the neighbours of the letters stay apart
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(StrCmp(c.a, c.b), c.strCmp);
        EXPECT_EQ(StrICmp(c.a, c.b), c.strICmp);
        EXPECT_EQ(Sign(StrCmp(c.a, c.b)), Sign(std::strcmp(c.a, c.b)));
    }
    EXPECT_EQ(StrNICmp("abcx", "ABCY", 3), 0);
    EXPECT_EQ(StrNICmp("abcx", "ABCY", 4), 'x' - 'y');
    EXPECT_EQ(StrNICmp("ab", "AB", 10), 0);
    EXPECT_EQ(StrNICmp("ab", "ABC", 10), -'c');
    EXPECT_EQ(StrNICmp("x", "y", 0), 0);
}

TEST(Word, PrefixAndSuffixTests)
{
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_TRUE(BeginsWith("prefix.txt", "prefix"));
    EXPECT_FALSE(BeginsWith("pre", "prefix"));
    EXPECT_FALSE(BeginsWith("Prefix", "prefix"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Prefix", "pREFIX"));
    EXPECT_FALSE(BeginsWithCaseInsensitive("Pre", "prefix"));

    const char* text = "archive.BUNDLE";
    const size_t length = std::strlen(text);
    EXPECT_TRUE(EndsWith(text, length, "BUNDLE", 6));
    EXPECT_FALSE(EndsWith(text, length, "bundle", 6));
    EXPECT_TRUE(EndsWithCaseInsensitive(text, length, ".bundle", 7));
    EXPECT_TRUE(EndsWith(text, length, "", 0));
    EXPECT_FALSE(EndsWith("le", 2, "bundle", 6));
    EXPECT_FALSE(EndsWithCaseInsensitive("le", 2, "bundle", 6));
    EXPECT_TRUE(EndsWith(text, length, text, length));
}

TEST(Word, IntegerParsingSaturatesAtTheResultType)
{
    struct Case
    {
        const char* text;
        int asInt;
        std::uint32_t asUInt32;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"  -17xyz", -17, static_cast<std::uint32_t>(UINT32_MAX)}, // strtoul negates: out of range
        {"+8", 8, 8},
        {"abc", 0, 0},
        {"", 0, 0},
        {"2147483647", INT_MAX, 2147483647u},
        {"2147483648", INT_MAX, 2147483648u},
        {"-2147483649", INT_MIN, UINT32_MAX},
        {"4294967295", INT_MAX, UINT32_MAX},
        {"4294967297", INT_MAX, UINT32_MAX}, // must not wrap to 1
        {"99999999999999999999999", INT_MAX, UINT32_MAX},
        {"-1", -1, UINT32_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToInt(c.text), c.asInt);
        EXPECT_EQ(StringToUInt32(c.text), c.asUInt32);
        // The 64-bit forms are the library's own results.
        EXPECT_EQ(StringToInt64(c.text), std::strtoll(c.text, nullptr, 10));
        EXPECT_EQ(StringToUInt64(c.text), std::strtoull(c.text, nullptr, 10));
    }
    EXPECT_EQ(StringToInt64("9223372036854775808"), INT64_MAX);
    EXPECT_EQ(StringToInt64("-9223372036854775809"), INT64_MIN);
    EXPECT_EQ(StringToUInt64("18446744073709551616"), UINT64_MAX);
}

TEST(Word, IsStringNumber)
{
    const char* numbers[] = {"1", "-1", "+1", "1.5", "1,5", ".5", "5.", "0", "-0.25", "1234567890"};
    for (const char* text : numbers)
    {
        EXPECT_TRUE(IsStringNumber(text)) << text;
        EXPECT_TRUE(IsStringNumber(core::string(text))) << text;
    }
    const char* notNumbers[] = {"",   "-",  "+",   ".",  "1.5.", "1,2.3", "1e5",
                                " 1", "1-", "--1", "1 ", "+-1",  "0x10"};
    for (const char* text : notNumbers)
    {
        EXPECT_FALSE(IsStringNumber(text)) << text;
        EXPECT_FALSE(IsStringNumber(core::string(text))) << text;
    }
    EXPECT_FALSE(IsStringNumber(core::string("1\0"
                                             "2",
                                             3)));
}

TEST(Word, SimpleStringToFloat)
{
    struct Case
    {
        const char* text;
        float value;
        int length;
    };
    const Case cases[] = {
        {"-12.5x", -12.5f, 5}, {".", 0.0f, 1},      {"1e3", 1.0f, 1}, {"", 0.0f, 0},
        {"abc", 0.0f, 0},      {"+3.25", 3.25f, 5}, {"007", 7.0f, 3}, {" 5", 0.0f, 0},
        {"-", 0.0f, 1},        {"10.", 10.0f, 3},   {"0.1", 0.1f, 3}, {"123.456", 123.456f, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int length = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &length), c.value);
        EXPECT_EQ(length, c.length);
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text), c.value);
    }
    const float negativeZero = SimpleStringToFloat("-0");
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(Word, NumberTextMatchesPrintf)
{
    auto printed = [](const char* format, auto value)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), format, value);
        return std::string(buffer);
    };
    const int ints[] = {0, -1, 42, INT_MAX, INT_MIN};
    for (int v : ints)
        EXPECT_STREQ(IntToString(v).c_str(), printed("%i", v).c_str());
    const std::uint32_t uints[] = {0, 7, UINT32_MAX};
    for (std::uint32_t v : uints)
        EXPECT_STREQ(UnsignedIntToString(v).c_str(), printed("%u", v).c_str());
    const long long int64s[] = {0, INT64_MIN, INT64_MAX};
    for (long long v : int64s)
        EXPECT_STREQ(Int64ToString(v).c_str(), printed("%lli", v).c_str());
    EXPECT_STREQ(UInt64ToString(UINT64_MAX).c_str(), "18446744073709551615");
    const double doubles[] = {0.0, -0.5, 1.0 / 3.0, 1e20, -DBL_MIN, DBL_MAX, -DBL_MAX};
    for (double v : doubles)
        EXPECT_STREQ(DoubleToString(v).c_str(), printed("%f", v).c_str()) << v;
    // The largest doubles need more than 300 characters and must not be cut.
    EXPECT_EQ(DoubleToString(DBL_MAX).size(), printed("%f", DBL_MAX).size());
    EXPECT_GT(DoubleToString(DBL_MAX).size(), 300u);
}

TEST(Word, FloatToString)
{
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_STREQ(FloatToString(std::nanf(""), "%f").c_str(), "NaN");
    EXPECT_STREQ(FloatToString(infinity, "%f").c_str(), "Infinity");
    EXPECT_STREQ(FloatToString(infinity, "%.2e").c_str(), "Infinity");
    EXPECT_STREQ(FloatToString(-infinity, "%f").c_str(), "-Infinity");
    EXPECT_STREQ(FloatToString(FLT_MAX, "%.0f").c_str(), "340282346638528859811704183484516925440");
    EXPECT_STREQ(FloatToString(0.5f, "%.3f").c_str(), "0.500");
    EXPECT_STREQ(FloatToString(-1.25f, "%g").c_str(), "-1.25");
}

TEST(Word, FormatStringAndItsLimits)
{
    const core::string formatted = FormatString("%s=%d (%.2f)", "answer", 42, 0.5);
    EXPECT_STREQ(formatted.c_str(), "answer=42 (0.50)");
    EXPECT_EQ(formatted.get_memory_label(), kMemString);
    EXPECT_TRUE(formatted.IsInline() == (formatted.size() <= 15));

    // The result is the NUL-terminated text: an embedded NUL ends it.
    EXPECT_EQ(FormatString("a%cb", 0).size(), 1u);

    const core::string temp = FormatTempString("%d", 7);
    EXPECT_STREQ(temp.c_str(), "7");
    EXPECT_EQ(temp.get_memory_label(), kMemTempAlloc);

    struct Case
    {
        size_t length;
        size_t expected;
    };
    const Case cases[] = {{10238, 10238}, {10239, 10239}, {10240, 10239}, {20000, 10239}};
    for (const Case& c : cases)
    {
        const std::string text(c.length, 'q');
        const core::string result = FormatString("%s", text.c_str());
        EXPECT_EQ(result.size(), c.expected) << c.length;
        EXPECT_EQ(std::string(result.c_str(), result.size()), text.substr(0, c.expected));
        EXPECT_EQ(FormatTempString("%s", text.c_str()).size(), c.expected);
    }
}

int CallVFormatBuffer(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int CallVFormatBuffer(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return result;
}

int CallGetFormattedLength(const char* format, ...) __attribute__((format(printf, 1, 2)));
int CallGetFormattedLength(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int first = GetFormattedLength(format, args);
    // The list stays usable after measuring.
    const int second = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return first == second ? first : -2;
}

TEST(Word, BufferFormattingReturnsWhatVsnprintfReturns)
{
    char buffer[8];
    EXPECT_EQ(FormatBuffer(buffer, sizeof(buffer), "%s", "0123456789"), 10);
    EXPECT_STREQ(buffer, "0123456");
    EXPECT_EQ(CallVFormatBuffer(buffer, sizeof(buffer), "%d", 12), 2);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(FormatBuffer(nullptr, 0, "%d", 12345), 5);
    EXPECT_EQ(CallGetFormattedLength("%s-%d", "abc", 100), 7);
    EXPECT_EQ(CallGetFormattedLength("%s", ""), 0);
}

TEST(Word, FormatWithPlaceholders)
{
    struct Case
    {
        const char* message;
        int argumentCount; // 0: none, 1: A only, 2: A and B
        const char* expected;
    };
    const Case cases[] = {
        {"{0} and {1}", 2, "A and B"},
        {"{1}{0}", 2, "BA"},
        {"{2}", 2, "{2}"},
        {"{12}", 2, "B"},
        {"{0:x}", 2, "A"},
        {"{x}", 2, ""},
        {"a}}b", 2, "a}b"},
        {"{{{0}}}", 2, "{A}"},
        {"{{x}}", 0, "{{x}}"},
        {"{5abc", 1, "{5abc}"},
        {"plain", 2, "plain"},
        {"a}b", 2, "a}b"},
        {"x{", 2, "x"},
        {"x{0", 2, "xA"},
        {"{x", 2, ""},
        {"Sprite {0} matches more than one atlases ({1}). Default to first atlas.", 2,
         "Sprite A matches more than one atlases (B). Default to first atlas."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        core::string result;
        if (c.argumentCount == 0)
            result = FormatWithPlaceholders(c.message, static_cast<const char*>(nullptr));
        else if (c.argumentCount == 1)
            result = FormatWithPlaceholders(c.message, "A", static_cast<const char*>(nullptr));
        else
            result = FormatWithPlaceholders(c.message, "A", "B", static_cast<const char*>(nullptr));
        EXPECT_STREQ(result.c_str(), c.expected);
    }

    // All ten argument slots are reachable.
    const core::string ten = FormatWithPlaceholders("{9}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8",
                                                    "9", static_cast<const char*>(nullptr));
    EXPECT_STREQ(ten.c_str(), "90");

    // Results of 2,000 characters and more are built in temporary memory.
    const std::string longArgument(5000, 'z');
    const core::string big =
        FormatWithPlaceholders("<{0}>", longArgument.c_str(), static_cast<const char*>(nullptr));
    EXPECT_EQ(std::string(big.c_str(), big.size()), "<" + longArgument + ">");
}

TEST(Word, HexText)
{
    const std::uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xFF, 0x7e};
    EXPECT_STREQ(BytesToHexString(bytes, 2).c_str(), "01ab");
    EXPECT_STREQ(BytesToHexString(bytes, 5).c_str(), "01ab00ff7e");
    EXPECT_STREQ(BytesToHexString(bytes, 0).c_str(), "");

    char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    BytesToHexChars(bytes + 1, 2, out);
    EXPECT_EQ(std::string(out, 6), "ab00xx");

    struct Case
    {
        const char* hex;
        size_t byteCount;
        bool ok;
        size_t bytesWritten;
    };
    const Case cases[] = {
        {"01AB", 2, true, 2}, {"01ab", 2, true, 2}, {"01aB77", 2, true, 2},
        {"01", 2, false, 1},  {"0g", 1, false, 0},  {"01 b", 2, false, 1},
        {"", 1, false, 0},    {"", 0, true, 0},     {"0", 1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        std::uint8_t decoded[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(HexStringToBytes(c.hex, std::strlen(c.hex), c.byteCount, decoded), c.ok);
        const std::uint8_t expected[] = {0x01, 0xAB};
        for (size_t i = 0; i < c.bytesWritten; ++i)
            EXPECT_EQ(decoded[i], expected[i]);
        for (size_t i = c.bytesWritten; i < 4; ++i)
            EXPECT_EQ(decoded[i], 0xEE) << "byte " << i;
    }
    // The length bounds the read even when the text goes on.
    std::uint8_t decoded[2] = {};
    EXPECT_FALSE(HexStringToBytes("01ab", 3, 2, decoded));

    std::uint8_t digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(i * 13);
    std::string expected16, expected20;
    for (int i = 0; i < 20; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%.2x", digest[i]);
        (i < 16 ? expected16 : expected20) += pair;
    }
    expected20 = expected16 + expected20;
    EXPECT_STREQ(Digest16ToString(digest).c_str(), expected16.c_str());
    EXPECT_STREQ(Digest20ToString(digest).c_str(), expected20.c_str());
}

TEST(Word, FormatBytes)
{
    struct Case
    {
        std::int64_t size;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1023, "1.0 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {1048576, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1073741824, "1.00 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const Case& c : cases)
    {
        const core::string text = FormatBytes(c.size);
        EXPECT_STREQ(text.c_str(), c.expected) << c.size;
        EXPECT_EQ(text.get_memory_label(), kMemTempAlloc) << c.size;
    }
    const core::string unknown = FormatBytes(-1);
    EXPECT_STREQ(unknown.c_str(), "Unknown");
    EXPECT_EQ(unknown.get_memory_label(), kMemString);
}

TEST(Word, ConcatJoinAndLower)
{
    EXPECT_STREQ(ConcatStrings("ab", "cd").c_str(), "abcd");
    EXPECT_STREQ(ConcatStrings("", "").c_str(), "");
    EXPECT_STREQ(ConcatStrings("path/", core::string("to/a/long/file/name.txt")).c_str(),
                 "path/to/a/long/file/name.txt");
    EXPECT_EQ(ConcatStrings("a", "b").get_memory_label(), kMemString);

    const core::string separator(", ");
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    const Case cases[] = {{"a", "", "a"}, {"", "b", "b"}, {"a", "b", "a, b"}, {"", "", ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(JoinWithSeparator(core::string(c.a), separator, core::string(c.b)).c_str(), c.expected);
    const core::string labelled("x", kMemTempAlloc);
    EXPECT_EQ(JoinWithSeparator(labelled, separator, core::string("y")).get_memory_label(), kMemTempAlloc);

    // Lowering copies referenced text instead of writing it, and keeps the label.
    static const char outside[] = "MiXeD Case @[`{ \xC9 TEXT";
    core::string reference(kMemTempAlloc);
    reference.AssignExternal(outside, std::strlen(outside));
    const core::string lowered = ToLower(reference);
    EXPECT_STREQ(lowered.c_str(), "mixed case @[`{ \xC9 text");
    EXPECT_FALSE(lowered.IsExternal());
    EXPECT_EQ(lowered.get_memory_label(), kMemTempAlloc);
    EXPECT_STREQ(outside, "MiXeD Case @[`{ \xC9 TEXT");
}

} // namespace
