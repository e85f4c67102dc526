#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/TextUtilities.h"

namespace
{
std::vector<std::string> Pieces(const dynamic_array<core::string>& pieces)
{
    std::vector<std::string> out;
    for (const core::string& piece : pieces)
        out.emplace_back(piece.c_str(), piece.size());
    return out;
}

std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(TextUtilities, Trim)
{
    EXPECT_EQ(Std(Trim(core::string(" \t \t"), core::string(" \t"))), "");
    EXPECT_EQ(Std(Trim(core::string("  a b\t"), core::string(" \t"))), "a b");
    EXPECT_EQ(Std(Trim(core::string(" x "), core::string())), " x ");
    const core::string labelled("xxlong enough text to live on the heapxx", kMemUtility);
    const core::string trimmed = Trim(labelled, core::string("x"));
    EXPECT_EQ(Std(trimmed), "long enough text to live on the heap");
    EXPECT_EQ(trimmed.get_memory_label(), kMemUtility);
}

TEST(TextUtilities, Split)
{
    struct Case
    {
        const char* text;
        const char* separators; // one character: Split; more or none: SplitByAnyOf
        int maxPieces;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b,c", ",", 0, {"a", "b", "c"}},  {"a,,b,c", ",", 2, {"a", ",b,c"}},
        {"a,,b,c", ",", 1, {"a,,b,c"}},       {"", ",", 0, {}},
        {"a,b,", ",", 0, {"a", "b"}},         {",,a", ",", -3, {"a"}},
        {"a:b::c", ":;", 0, {"a", "b", "c"}}, {"a:b;c", ":;", 0, {"a", "b", "c"}},
        {"a:b::c", "", 0, {"a:b::c"}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<core::string> out;
        out.emplace_back("kept");
        if (std::string(c.separators).size() == 1)
            Split(core::string(c.text), c.separators[0], &out, c.maxPieces);
        else
            SplitByAnyOf(core::string(c.text), c.separators, &out, c.maxPieces);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(Pieces(out), expected) << c.text << " / " << c.separators << " / " << c.maxPieces;
    }
}

TEST(TextUtilities, WhitespaceEscapesAndUrls)
{
    EXPECT_EQ(Std(RemoveAllWhitespace(core::string("a b\tc\r\n"))), "abc");
    EXPECT_EQ(Std(RemoveAllWhitespace(core::string("abc"))), "abc");
    EXPECT_EQ(Std(RemoveAllWhitespace(core::string(" \x0b "))), "");

    for (const char* text : {"", "plain", "a\r\nb\\c", "\\\\n", "ends with \\", "\n\n\r"})
    {
        core::string s(text);
        EscapeString(s);
        EXPECT_EQ(std::string(s.c_str()).find_first_of("\r\n"), std::string::npos);
        UnescapeString(s);
        EXPECT_EQ(Std(s), text);
    }
    core::string escaped("a\r\\b\n");
    EscapeString(escaped);
    EXPECT_EQ(Std(escaped), "a\\r\\\\b\\n");
    core::string odd("\\tx\\t\\");
    UnescapeString(odd);
    EXPECT_EQ(Std(odd), "txt\\");

    const struct
    {
        const char* text;
        bool url;
    } urls[] = {{"ftp://host", true}, {"file:///a", true}, {"C:\\dir", false}, {"h2://x", false},
                {"://x", false},      {"http:/x", false},  {"http", false}};
    for (const auto& u : urls)
        EXPECT_EQ(HasUrlScheme(core::string(u.text)), u.url) << u.text;
}

TEST(TextUtilities, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* what;
        const char* with;
        size_t start;
        const char* result;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", 0, "ba"},        {"x", "x", "xx", 0, "xx"},  {"xxxx", "x", "y", 2, "xxyy"},
        {"xxxx", "xx", "yy", 2, "xxyy"},    {"abc", "", "z", 0, "abc"}, {"abc", "b", "", 5, "abc"},
        {"a-b-c", "-", "--", 0, "a--b--c"}, {"abab", "ab", "", 0, ""},
    };
    for (const Case& c : cases)
    {
        core::string s(c.text);
        ReplaceAll(s, core::string(c.what), core::string(c.with), c.start);
        EXPECT_EQ(Std(s), c.result) << c.text << " " << c.what << " " << c.with;
        core::string t(c.text);
        ReplaceAllTemp(t, core::string(c.what), core::string(c.with), c.start);
        EXPECT_EQ(Std(t), c.result);
    }
}

TEST(TextUtilities, QuotedTokens)
{
    dynamic_array<core::string> out;
    SplitQuotedTokens(core::string("  -a \"b c\"\td \"\" x\"y z\"w"), &out);
    EXPECT_EQ(Pieces(out), (std::vector<std::string>{"-a", "b c", "d", "", "xy zw"}));
}

TEST(TextUtilities, Utf16AsciiPathsAndHelpers)
{
    const std::uint16_t text[] = {'a', 'b', 233, 'c'};
    char out[4] = {'-', '-', '-', '-'};
    EXPECT_FALSE(ConvertUtf16ToAscii(out, text, 4));
    EXPECT_EQ(std::string(out, 4), "ab--");
    EXPECT_TRUE(ConvertUtf16ToAscii(out, text, 2));
    EXPECT_FALSE(IsUtf16Ascii(text, 4));
    EXPECT_TRUE(IsUtf16Ascii(text, 2));
    EXPECT_TRUE(IsUtf16Ascii(nullptr, 0));
    const std::uint16_t wide[] = {0x141, 'z'};
    NarrowUtf16(out, wide, 2);
    EXPECT_EQ(std::string(out, 2), "Az");

    EXPECT_EQ(Std(ConcatStrings(core::string("abc"), "def")), "abcdef");
    EXPECT_EQ(Std(FormatUnknownValue(7)), "UNKNOWN:7");
}
} // namespace
