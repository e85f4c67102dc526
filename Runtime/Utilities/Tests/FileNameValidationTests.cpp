#include <gtest/gtest.h>

#include <string>

#include "Runtime/Utilities/FileNameValidation.h"

namespace
{
struct TextCase
{
    std::string input;
    std::string expected;
};

core::string Engine(const std::string& s)
{
    return core::string(s.data(), s.size());
}

std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(FileNameValidation, InvalidCharacters)
{
    EXPECT_STREQ(GetInvalidFileNameChars(), "/?<>\\:*|\"");
    for (const char* c = GetInvalidFileNameChars(); *c != '\0'; ++c)
        EXPECT_FALSE(IsValidFileNameChar(*c)) << *c;
    const char valid[] = {'a', 'Z', '0', ' ', '.', '_', '-', '\0', '\x7f'};
    for (char c : valid)
        EXPECT_TRUE(IsValidFileNameChar(c)) << int(c);
    EXPECT_TRUE(IsValidFileNameChar(0xE9));
}

TEST(FileNameValidation, CheckFileName)
{
    struct CheckCase
    {
        std::string name;
        int expected;
    };
    const CheckCase cases[] = {
        {"", 0},        {"a b", 0},    {".a", 0},    {"file.txt", 0}, {"x.y.z", 0},     {"a/b", 1},
        {"a\\b", 1},    {"a.", 1},     {"a ", 1},    {"con.txt", 1},  {"com1.txt", 1},  {"lpt9.a", 1},
        {"nul.x", 1},   {"prn.x", 1},  {" a", 2},    {"a:b", 2},      {"a*b", 2},       {"a?b", 2},
        {"a<b", 2},     {"a>b", 2},    {"a|b", 2},   {"a\"b", 2},     {"con", 0},       {"nul", 0},
        {"CON.txt", 0}, {"comx.a", 0}, {"aux.x", 0}, {"con.", 1},     {"console.x", 0},
    };
    for (const CheckCase& c : cases)
    {
        EXPECT_EQ(CheckFileName(Engine(c.name)), c.expected) << "'" << c.name << "'";
        EXPECT_EQ(IsValidFileName(Engine(c.name)), c.expected == 0) << "'" << c.name << "'";
    }
}

TEST(FileNameValidation, MakeValidFileName)
{
    const TextCase cases[] = {
        {"   lead", "lead"},
        {"trail ", "trail_"},
        {"a.", "a_"},
        {"a..", "a._"},
        {"a/b/c.", "a_b_c_"},
        {"  ", ""},
        {"con.txt", ""},
        {"com1.txt", ""},
        {"con", "con"},
        {".a", ".a"},
        {"My Game: Ep*1", "My Game_ Ep_1"},
    };
    for (const TextCase& c : cases)
    {
        const core::string result = MakeValidFileName(Engine(c.input));
        EXPECT_EQ(Std(result), c.expected) << "'" << c.input << "'";
        if (!result.empty())
        {
            EXPECT_TRUE(IsValidFileName(result)) << "'" << c.input << "'";
        }
    }
    EXPECT_EQ(MakeValidFileName(core::string("name", kMemFile)).get_memory_label(), kMemFile);
}

TEST(FileNameValidation, EscapeFileName)
{
    const TextCase cases[] = {
        {"ABC xyz 019", "abc xyz 019"},
        {"a/b", "a-b"},
        {"a//b", "a-b"},
        {"/a/", "-a-"},
        {"a.b", "a_2eb"},
        {"a_b", "a_5fb"},
        {"a-b", "a_2db"},
        {"a%20b", "a b"},
        {"a%41b", "aab"},
        {"a%2Fb", "a-b"},
        {"a%2e", "a_2e"},
        {"a%zzb", "a_00b"},
        {"a%2", "a_252"},
        {"%", "_25"},
        {"a?b", "a"},
        {"\xE9", "_e9"},
        {"http://Host.com/Path?q=1", "http_3a-host_2ecom-path"},
    };
    for (const TextCase& c : cases)
    {
        const std::string result = Std(EscapeFileName(Engine(c.input)));
        EXPECT_EQ(result, c.expected) << c.input;
        EXPECT_EQ(result.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789 -_"), std::string::npos);
    }
}

TEST(FileNameValidation, UnescapeFileName)
{
    const TextCase cases[] = {
        {"a_2fb", "a/b"}, {"a_2Fb", "a/b"}, {"_41_42", "AB"}, {"x_2e_2e", "x.."},
        {"a-b", "a-b"},   {"a_zzb", "a b"}, {"a_", "a "},     {"a_4", std::string("a\x04")},
        {"a__41", "a 1"}, {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Std(UnescapeFileName(Engine(c.input))), c.expected) << c.input;
}

TEST(FileNameValidation, UnescapeReversesByteEscapes)
{
    // Without upper-case letters, '-', '/', '?' or '%', escaping loses nothing.
    const std::string texts[] = {"a.b_c:d", std::string("\x01\xff\x80 x\0y", 8), "plain text 123"};
    for (const std::string& text : texts)
        EXPECT_EQ(Std(UnescapeFileName(EscapeFileName(Engine(text)))), text);
}
} // namespace
