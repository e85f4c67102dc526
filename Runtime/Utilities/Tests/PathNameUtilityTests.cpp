#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct BinaryCase
{
    const char* a;
    const char* b;
    const char* expected;
};

struct UnaryCase
{
    const char* input;
    const char* expected;
};

std::string Std(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(PathNameUtility, AppendPathNameJoinsWithOneSeparator)
{
    const BinaryCase cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},     {"", "b", "b"},
        {"a", "", "a"},    {"/", "/", "/"},    {"a", "/", "a/"},   {"a//", "//b", "a///b"},
    };
    for (const BinaryCase& c : cases)
        EXPECT_EQ(Std(AppendPathName(c.a, c.b)), c.expected) << c.a << " + " << c.b;
}

TEST(PathNameUtility, AppendPathNameResultCarriesStringLabel)
{
    const core::string path("dir", kMemFile);
    EXPECT_EQ(AppendPathName(path, core::string()).get_memory_label(), kMemString);
    EXPECT_EQ(AppendPathName(core::string(), path).get_memory_label(), kMemString);
}

TEST(PathNameUtility, ExtensionsAppendEnsureGetDelete)
{
    const BinaryCase append[] = {
        {"a", "txt", "a.txt"}, {"", "txt", ".txt"}, {"a.", "txt", "a..txt"}, {"a", "", "a"}};
    for (const BinaryCase& c : append)
        EXPECT_EQ(Std(AppendPathNameExtension(c.a, c.b)), c.expected) << c.a;

    const BinaryCase ensure[] = {
        {"a.TXT", "txt", "a.TXT"}, {"a.png", "txt", "a.png.txt"}, {"", "txt", ""}, {"a", "", "a"}};
    for (const BinaryCase& c : ensure)
        EXPECT_EQ(Std(EnsurePathNameExtension(c.a, c.b)), c.expected) << c.a;

    const UnaryCase get[] = {{"dir/file.txt", "txt"}, {"x.so.1", "1"}, {".a", "a"}, {"a.", ""},
                             {"a.b/c", ""},           {"a", ""}};
    for (const UnaryCase& c : get)
    {
        EXPECT_EQ(Std(GetPathNameExtension(c.input)), c.expected) << c.input;
        const std::string text = c.input;
        EXPECT_STREQ(GetPathNameExtension(text.c_str(), text.size()), c.expected) << c.input;
    }

    const UnaryCase remove[] = {
        {"dir/file.txt", "dir/file"}, {"a.b/c", "a.b/c"}, {".a", ""}, {"a/.b", "a/"}, {"..", "."}};
    for (const UnaryCase& c : remove)
        EXPECT_EQ(Std(DeletePathNameExtension(c.input)), c.expected) << c.input;
}

TEST(PathNameUtility, ComponentOperations)
{
    const UnaryCase parent[] = {{"/a/b/c", "/a/b"}, {"a/b/", "a"}, {"a//b", "a"}, {"/a", "/"}, {"//a", "/"},
                                {"a", ""},          {"a/", ""},    {"/", ""},     {"", ""}};
    for (const UnaryCase& c : parent)
    {
        EXPECT_EQ(Std(DeleteLastPathNameComponent(c.input)), c.expected) << c.input;
        EXPECT_EQ(Std(DeleteLastPathNameComponent(c.input, "//")), c.expected) << c.input;
    }
    EXPECT_EQ(Std(DeleteLastPathNameComponent("a\\b:c", "\\:")), "a\\b");

    const UnaryCase last[] = {{"a/b", "b"}, {"a/b/", ""}, {"abc", "abc"}, {"/", ""}};
    for (const UnaryCase& c : last)
    {
        EXPECT_EQ(Std(GetLastPathNameComponent(c.input)), c.expected) << c.input;
        EXPECT_EQ(Std(GetLastPathNameComponentOrPath(c.input)), c.expected) << c.input;
    }

    const UnaryCase first[] = {{"/a/b", "a/b"}, {"a//b", "/b"}, {"a", ""}, {"//", "/"}};
    for (const UnaryCase& c : first)
        EXPECT_EQ(Std(DeleteFirstPathNameComponent(c.input)), c.expected) << c.input;

    const UnaryCase leading[] = {{"/a/b", "a/b"}, {"/", "/"}, {"//x", "//x"}, {"a", "a"}};
    for (const UnaryCase& c : leading)
        EXPECT_EQ(Std(DeleteLeadingPathSeparator(c.input)), c.expected) << c.input;
}

TEST(PathNameUtility, UnchangedResultsKeepTheInputsLabel)
{
    const core::string path("dir/file", kMemFile);
    EXPECT_EQ(DeleteLastPathNameComponent(path).get_memory_label(), kMemFile);
    EXPECT_EQ(DeleteLastPathNameComponent(core::string("/a", kMemFile)).get_memory_label(), kMemString);
    EXPECT_EQ(DeleteLeadingPathSeparator(path).get_memory_label(), kMemFile);

    const core::string name("abc", kMemFile);
    EXPECT_EQ(GetLastPathNameComponentOrPath(name).get_memory_label(), kMemFile);
    EXPECT_EQ(GetLastPathNameComponent(name).get_memory_label(), kMemString);
}

TEST(PathNameUtility, UnchangedResultOfOutsideTextRefersToTheSameText)
{
    static const char kText[] = "no-separator";
    core::string outside;
    outside.AssignExternal(kText, sizeof(kText) - 1);
    const core::string result = GetLastPathNameComponentOrPath(outside);
    EXPECT_EQ(result.c_str(), kText);
}

TEST(PathNameUtility, VisibilityAndSplitting)
{
    struct VisibleCase
    {
        const char* path;
        bool visible;
    };
    const VisibleCase visible[] = {{"a/b", true}, {"a/.b", false}, {"./a", false}, {"/", true}, {"", false}};
    for (const VisibleCase& c : visible)
        EXPECT_EQ(IsVisiblePathName(c.path), c.visible) << c.path;

    const std::string text = "/a//b/";
    const dynamic_array<core::string> parts = SplitPathNameComponents(text.c_str(), text.size());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Std(parts[0]), "a");
    EXPECT_EQ(Std(parts[1]), "b");
    EXPECT_EQ(parts[0].get_memory_label(), kMemString);
    EXPECT_TRUE(SplitPathNameComponents("//", 2).empty());
    EXPECT_TRUE(SplitPathNameComponents("", 0).empty());

    const dynamic_array<core::string> fields = SplitByChar(";x;;yz", 6, ';');
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(Std(fields[0]), "x");
    EXPECT_EQ(Std(fields[1]), "yz");
    // The length bounds the walk, not the terminator.
    EXPECT_EQ(SplitByChar("ab;cd", 2, ';').size(), 1u);
}

TEST(PathNameUtility, PathHasComponentIgnoresCase)
{
    EXPECT_TRUE(PathHasComponent("a/b/c", "B"));
    EXPECT_TRUE(PathHasComponent("Assets/Plugins/x", "plugins"));
    EXPECT_FALSE(PathHasComponent("a/bc", "b"));
    EXPECT_FALSE(PathHasComponent("a//b", ""));
}

TEST(PathNameUtility, SkipPathNamePrefixMatchesWholeComponents)
{
    struct SkipCase
    {
        const char* path;
        const char* prefix;
        bool atStart;
        const char* expected;
    };
    const SkipCase cases[] = {
        {"/data//x", "/data", true, "x"},
        {"/data", "/data", true, ""},
        {"/data/x", "/data/", true, "x"},
        // A longer name that merely begins with the prefix is not below it.
        {"/database/x", "/data", true, "/database/x"},
        {"/other/x", "/data", true, "/other/x"},
        {"/da", "/data", true, "/da"},
        {"q/data/x", "/data", false, "x"},
        {"q/database/y/data/x", "/data", false, "x"},
        {"q/database/x", "/data", false, "q/database/x"},
        {"//x", "/nowhere", false, "x"},
    };
    for (const SkipCase& c : cases)
    {
        const char* result = SkipPathNamePrefix(c.path, c.prefix, std::strlen(c.prefix), c.atStart);
        EXPECT_STREQ(result, c.expected) << c.path << " with " << c.prefix;
        // The result always points into the given text.
        EXPECT_GE(result, c.path);
        EXPECT_LE(result, c.path + std::strlen(c.path));
    }
}

TEST(PathNameUtility, ConvertSeparators)
{
    char buffer[] = "a\\b\\\\c/d";
    ConvertSeparatorsToForwardSlashes(buffer);
    EXPECT_STREQ(buffer, "a/b//c/d");

    static const char kOutside[] = "x\\y";
    core::string outside;
    outside.AssignExternal(kOutside, sizeof(kOutside) - 1);
    ConvertSeparatorsToForwardSlashes(outside);
    EXPECT_EQ(Std(outside), "x/y");
    EXPECT_STREQ(kOutside, "x\\y");

    core::string native("a\\b/c");
    ConvertSeparatorsToPlatform(native);
    EXPECT_EQ(Std(native), "a\\b/c");
}

TEST(PathNameUtility, ReplacePathNameBase)
{
    struct ReplaceCase
    {
        const char* path;
        const char* base;
        const char* newBase;
        const char* expected;
    };
    const ReplaceCase cases[] = {
        {"/data/a/b", "/data", "/new", "/new/a/b"},
        {"/data/a/b", "/data/", "/new", "/new/a/b"},
        {"abc/def", "abc", "", "/def"},
        {"\\data\\a", "/data", "/new", "/new/a"},
    };
    for (const ReplaceCase& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(Std(ReplacePathNameBase(c.path, c.base, c.newBase)), c.expected) << c.path;
        EXPECT_TRUE(capture.Entries().empty()) << c.path;
    }
}

TEST(PathNameUtility, ReplacePathNameBaseRefusesAPathOutsideTheBase)
{
    const char* outside[] = {"/other/a/b", "/database/a", "/da"};
    for (const char* path : outside)
    {
        LogCapture capture;
        EXPECT_EQ(Std(ReplacePathNameBase(path, "/data", "/new")), path);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << path;
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_NE(entries[0].message.find(path), std::string::npos);
    }
}

TEST(PathNameUtility, StripPathNameVolume)
{
    const UnaryCase cases[] = {
        {"C:/dir/file", "/dir/file"},
        {"C:file", "file"},
        {"c:\\dir\\file", "/dir/file"},
        {"//?/C:/dir/file", "/dir/file"},
        {"//?/UNC/server/share/dir", "/dir"},
        {"//?/UNC/server/share", "/share"},
        {"//./C:/dir", "/dir"},
        {"//./pipe/name", "/name"},
        {"//server/share/dir/file", "/dir/file"},
        {"//server/share", "/share"},
        {"//server", "server"},
        {"//", ""},
        // ':' is an ordinary character of a Linux name; only a leading drive letter is a volume.
        {"/a/b:c/d", "/a/b:c/d"},
        {"notes:1.txt", "notes:1.txt"},
        {"1:x", "1:x"},
        {"/plain/path", "/plain/path"},
    };
    for (const UnaryCase& c : cases)
        EXPECT_EQ(Std(StripPathNameVolume(c.input)), c.expected) << c.input;
    EXPECT_EQ(StripPathNameVolume(core::string("C:/x", kMemFile)).get_memory_label(), kMemFile);
}

TEST(PathNameUtility, NormalizePathName)
{
    const UnaryCase absolute[] = {
        {"a/./b", "a/b"},
        {"a//b", "a/b"},
        {"a/../b", "b"},
        {"a/b/c/../../d/", "a/d/"},
        {"a/..", ""},
        {"../a", "../a"},
        {"/../a", "/../a"},
        {"/a/../../b", "/../b"},
        {"../../a", "../../a"},
        {"/", ""},
        {"a\\b\\..\\c", "a/c"},
        {"", ""},
        {".../..a/b", ".../..a/b"},
    };
    for (const UnaryCase& c : absolute)
        EXPECT_EQ(Std(NormalizePathName(c.input, false)), c.expected) << c.input;

    const UnaryCase relative[] = {
        {"/a", "a"}, {"../a", "a"}, {"/a/../../b", "b"}, {"a/b/../../..", ""}, {"a/", "a/"}};
    for (const UnaryCase& c : relative)
        EXPECT_EQ(Std(NormalizePathName(c.input, true)), c.expected) << c.input;

    const UnaryCase withoutVolume[] = {
        {"C:/dir/file", "/dir/file"}, {"//server/share/dir/file", "/dir/file"}, {"//a", "a"}};
    for (const UnaryCase& c : withoutVolume)
        EXPECT_EQ(Std(NormalizePathNameWithoutVolume(c.input, false)), c.expected) << c.input;

    EXPECT_EQ(NormalizePathName(core::string("a/./b", kMemFile), false).get_memory_label(), kMemFile);
}
} // namespace
