#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingStrings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

std::string EngineText(MonoString* string)
{
    core::string out("previous");
    ScriptingStringToEngineString(out, string);
    return std::string(out.c_str(), out.size());
}

TEST_F(ScriptingStrings, ManagedTextConvertsToUtf8)
{
    struct Case
    {
        std::string utf8;
        int length; // UTF-16 code units
    };
    const Case cases[] = {
        {"", 0},
        {"Player", 6},
        {"h\xC3\xA9llo", 5},           // one accented letter: more bytes than characters
        {"smile \xF0\x9F\x98\x80", 8}, // a surrogate pair
        {std::string(256, 'a'), 256},  // the longest string narrowed in place
        {std::string(257, 'b'), 257},  // converted by the runtime
        {std::string(300, 'c') + "\xC3\xA9", 301},
    };
    for (const Case& c : cases)
    {
        MonoString* managed = mono_string_new_wrapper(c.utf8.c_str());
        ASSERT_NE(managed, nullptr);
        EXPECT_EQ(GetScriptingStringLength(managed), c.length) << c.utf8;
        EXPECT_EQ(EngineText(managed), c.utf8);
        EXPECT_EQ(EngineText(managed), RuntimeUtf8(managed));
    }
}

TEST_F(ScriptingStrings, NullManagedString)
{
    EXPECT_EQ(GetScriptingStringLength(nullptr), 0);
    EXPECT_EQ(EngineText(nullptr), "");
}

TEST_F(ScriptingStrings, CharactersFollowTheLength)
{
    MonoString* managed = mono_string_new_wrapper("Ab\xC3\xA9");
    ASSERT_EQ(GetScriptingStringLength(managed), 3);
    const std::uint16_t* chars = GetScriptingStringChars(managed);
    EXPECT_EQ(chars[0], u'A');
    EXPECT_EQ(chars[1], u'b');
    EXPECT_EQ(chars[2], 0xE9);
}

TEST_F(ScriptingStrings, Utf16TextBecomesAManagedString)
{
    const std::uint16_t text[] = {u'K', u'e', 0xE9, 0xD83D, 0xDE00, 0};
    MonoString* managed = NewScriptingStringUtf16(text);
    ASSERT_NE(managed, nullptr);
    ASSERT_EQ(GetScriptingStringLength(managed), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetScriptingStringChars(managed)[i], text[i]);
    EXPECT_EQ(RuntimeUtf8(managed), "Ke\xC3\xA9\xF0\x9F\x98\x80");

    const std::uint16_t empty[] = {0, u'x', 0};
    EXPECT_EQ(NewScriptingStringUtf16(empty), mono_moxel_string_empty_wrapper());
    EXPECT_EQ(GetScriptingStringLength(NewScriptingStringUtf16(empty)), 0);
}
// Engine text made into managed strings reads back the same through the runtime's own UTF-8
// conversion, and through the engine's.
TEST_F(ScriptingStrings, EngineTextBecomesManagedStrings)
{
    const std::string texts[] = {
        "Player",
        "h\xC3\xA9llo w\xC3\xB6rld",
        "smile \xF0\x9F\x98\x80",
        std::string(5000, 'z') + "\xE2\x82\xAC",
    };
    for (const std::string& text : texts)
    {
        const std::string head = text.substr(0, 12);
        const core::string engine(text.c_str(), text.size());
        MonoString* made[] = {
            NewScriptingStringUtf8(text.c_str()),
            EngineStringToScriptingString(text.c_str()),
            NewScriptingStringLen(text.c_str(), static_cast<std::uint32_t>(text.size())),
            ScriptingStringFromEngineString(engine),
        };
        for (MonoString* managed : made)
        {
            ASSERT_NE(managed, nullptr) << head;
            EXPECT_EQ(RuntimeUtf8(managed), text) << head;
            EXPECT_EQ(EngineText(managed), text) << head;
        }
    }
}

TEST_F(ScriptingStrings, EmptyTextGivesTheSharedEmptyString)
{
    MonoString* shared = mono_moxel_string_empty_wrapper();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(NewScriptingStringUtf8(""), shared);
    EXPECT_EQ(NewScriptingStringUtf8(nullptr), shared);
    EXPECT_EQ(ScriptingStringFromEngineString(core::string()), shared);
    // A first byte of 0 makes the text empty whatever the count says.
    EXPECT_EQ(NewScriptingStringLen("\0abc", 4), shared);
    // A count of 0 on real text is an empty string the runtime makes.
    MonoString* none = NewScriptingStringLen("abc", 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingStringLength(none), 0);
    // A prefix of the bytes.
    EXPECT_EQ(RuntimeUtf8(NewScriptingStringLen("abcdef", 3)), "abc");

    MonoString* fresh = nullptr;
    NewEmptyScriptingString(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetScriptingStringLength(fresh), 0);
}

TEST_F(ScriptingStrings, FormattedStringsAreCutToTheBuffer)
{
    EXPECT_EQ(RuntimeUtf8(NewScriptingStringFormatted("%s has %d items", "list", 3)), "list has 3 items");
    const std::string longText(6000, 'y');
    MonoString* cut = NewScriptingStringFormatted("%s", longText.c_str());
    EXPECT_EQ(GetScriptingStringLength(cut), 5119);
}

TEST_F(ScriptingStrings, OnlyStringObjectsGiveText)
{
    core::string out("previous");
    ScriptingObjectToEngineStringIfString(out, reinterpret_cast<MonoObject*>(mono_string_new_wrapper("w\xC3\xA4hr")));
    EXPECT_STREQ(out.c_str(), "w\xC3\xA4hr");

    std::int32_t value = 5;
    out = "previous";
    ScriptingObjectToEngineStringIfString(out, mono_value_box(mono_domain_get(), mono_get_int32_class(), &value));
    EXPECT_STREQ(out.c_str(), "");
    out = "previous";
    ScriptingObjectToEngineStringIfString(out, nullptr);
    EXPECT_STREQ(out.c_str(), "");
}
} // namespace
