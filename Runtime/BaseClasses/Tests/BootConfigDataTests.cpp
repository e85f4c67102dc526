#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/BaseClasses/BootConfigData.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Every key in key order with all its values, read back through the public queries.
Entries Dump(const BootConfigData& config)
{
    Entries entries;
    for (size_t k = 0; k < config.GetKeyCount(); ++k)
    {
        const char* key = config.GetKey(k);
        std::vector<std::string> values;
        for (size_t v = 0; v < config.GetValueCount(key); ++v)
            values.emplace_back(config.GetValue(key, v));
        entries.emplace_back(key, values);
    }
    return entries;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char chunk[256];
        size_t read;
        while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.append(chunk, read);
        std::fclose(file);
    }
    return bytes;
}

struct ParseCase
{
    const char* name;
    std::string text;
    std::vector<const char*> arguments;
    Entries expected;
};

class BootConfigParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(BootConfigParse, GivesTheExpectedKeysAndValues)
{
    const ParseCase& c = GetParam();
    BootConfigData config(kMemDefault);
    config.AddText(c.text.c_str(), c.arguments.data(), static_cast<int>(c.arguments.size()));
    EXPECT_EQ(Dump(config), c.expected);
}

const ParseCase kParseCases[] = {
    {"SpacesAroundEquals", "a = 1", {}, {{"a", {"1"}}}},
    {"InnerSpacesKept", "a b=x y  ", {}, {{"a b", {"x y"}}}},
    {"TabsTrimmed", "\tkey\t=\t v \t\n", {}, {{"key", {"v"}}}},
    {"FurtherEqualsInValue", "a=b=c", {}, {{"a", {"b=c"}}}},
    {"EmptyKey", "=v", {}, {{"", {"v"}}}},
    {"CaseOfFirstAdditionKept", "A=1\na=2", {}, {{"A", {"1", "2"}}}},
    {"EmptyValueAtLineEnd", "a=\nb=2", {}, {{"a", {""}}, {"b", {"2"}}}},
    {"EmptyValueAtTextEnd", "a=   ", {}, {{"a", {""}}}},
    {"BareKeyAtTextEnd", "x=1\na", {}, {{"x", {"1"}}, {"a", {}}}},
    // A bare key does not swallow the next line as its value.
    {"BareKeyOnItsOwnLine", "flag\na=1", {}, {{"flag", {}}, {"a", {"1"}}}},
    {"BareKeyBeforeBlankLine", "flag  \n\nb=2\n", {}, {{"flag", {}}, {"b", {"2"}}}},
    {"CarriageReturnLineFeed", "a=1\r\nb=2\r\n", {}, {{"a", {"1"}}, {"b", {"2"}}}},
    {"OtherLineBreaks", "a=1\vb=2\fc=3\rd=4", {}, {{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}, {"d", {"4"}}}},
    {"NoCommentsOrQuotes", "#a=\"q\"", {}, {{"#a", {"\"q\""}}}},
    {"TextEndsAtZeroByte", std::string("a=1\0b=2", 7), {}, {{"a", {"1"}}}},
    {"EmptyText", "", {}, {}},
    {"WhitespaceOnly", " \t\r\n\v\f ", {"-x"}, {{"x", {}}}},
    {"MergedAfterBlankLines", "a=1\n\n\n", {"-b", "2"}, {{"a", {"1"}}, {"b", {"2"}}}},
    {"MergedAfterTrailingSpaces", "a=1   ", {"-b"}, {{"a", {"1"}}, {"b", {}}}},
    {"MergedAfterBareKey", "a", {"-a", "v"}, {{"a", {"v"}}}},
    {"OptionReplacesFileValues", "x=1", {"-x", "2", "3", "-y"}, {{"x", {"2", "3"}}, {"y", {}}}},
    {"ValuesBeforeFirstOption", "", {"foo", "-n", "-5"}, {{"", {"foo"}}, {"n", {"-5"}}}},
    {"RepeatedOptionClearsAgain", "", {"-a", "1", "-a", "2"}, {{"a", {"2"}}}},
    {"DoubleDashAndLoneDash", "", {"--name", "-", "-.5"}, {{"-name", {"-"}}, {".5", {}}}},
    {"OptionMatchesFileKeyIgnoringCase", "Mode=a\nmode=b", {"-MODE", "c"}, {{"Mode", {"c"}}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BootConfigParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info)
                         { return std::string(info.param.name); });

TEST(BootConfigData, QueriesAnswerAbsentKeysAndIndicesQuietly)
{
    BootConfigData config(kMemDefault);
    config.AddText("A=1\na=2\nempty", nullptr, 0);
    EXPECT_TRUE(config.HasKey("a"));
    EXPECT_STREQ(config.GetValue("a", 1), "2");
    EXPECT_EQ(config.GetValue("a", 2), nullptr);
    EXPECT_TRUE(config.HasKey("EMPTY"));
    EXPECT_EQ(config.GetValue("empty", 0), nullptr);
    EXPECT_FALSE(config.HasKey("missing"));
    EXPECT_FALSE(config.HasKey("a "));
    EXPECT_EQ(config.GetValueCount("missing"), 0u);
    EXPECT_EQ(config.GetValue(nullptr, 0), nullptr);
    EXPECT_EQ(config.GetKey(2), nullptr);

    const char* values[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(config.GetValues("a", values, 1), 1u);
    EXPECT_STREQ(values[0], "1");
    EXPECT_EQ(values[1], nullptr);
    EXPECT_EQ(config.GetValues("a", values, 3), 2u);
    EXPECT_STREQ(values[1], "2");
    EXPECT_EQ(config.GetValues("missing", values, 3), 0u);
}

TEST(BootConfigData, AppendAndSetWithNullArguments)
{
    BootConfigData config(kMemDefault);
    config.Append(nullptr, "v");
    config.Set(nullptr, "v");
    EXPECT_EQ(config.GetKeyCount(), 0u);

    config.Append("k", "1");
    config.Append("K", nullptr);
    config.Append("k", "2");
    EXPECT_EQ(Dump(config), (Entries{{"k", {"1", "2"}}}));
    config.Set("K", "3");
    EXPECT_EQ(Dump(config), (Entries{{"k", {"3"}}}));
    config.Set("k", nullptr);
    EXPECT_EQ(Dump(config), (Entries{{"k", {}}}));

    // The length forms take exactly the given bytes.
    config.Append("other-key", 5, "value-ignored", 5);
    config.Set("kX", 1, "zz", 1);
    EXPECT_EQ(Dump(config), (Entries{{"k", {"z"}}, {"other", {"value"}}}));
}

TEST(BootConfigData, WriteFileReadsBackTheSameStore)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "boot.config";

    BootConfigData written(kMemDefault);
    written.AddText("gfx-mode=low\nrepeat=1\nrepeat=two words\nbare\nempty=\n=anonymous", nullptr, 0);
    ASSERT_TRUE(written.WriteFile(path.c_str()));
    EXPECT_EQ(ReadWholeFile(path), "gfx-mode=low\nrepeat=1\nrepeat=two words\nbare=\nempty=\n=anonymous\n");

    BootConfigData read(kMemDefault);
    ASSERT_TRUE(read.ReadFile(path.c_str(), nullptr, 0));
    // The bare key comes back with one empty value: the format cannot tell them apart.
    EXPECT_EQ(Dump(read), (Entries{{"gfx-mode", {"low"}},
                                   {"repeat", {"1", "two words"}},
                                   {"bare", {""}},
                                   {"empty", {""}},
                                   {"", {"anonymous"}}}));

    EXPECT_FALSE(written.WriteFile((folder / "missing/boot.config").c_str()));
}

TEST(BootConfigData, ReadFileMergesTheCommandLineOnlyWhenTheFileIsRead)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const char* arguments[] = {"-x", "2"};

    BootConfigData missing(kMemDefault);
    EXPECT_FALSE(missing.ReadFile((folder / "absent.config").c_str(), arguments, 2));
    EXPECT_FALSE(missing.ReadFile(folder.Path().c_str(), arguments, 2));
    EXPECT_EQ(missing.GetKeyCount(), 0u);

    ASSERT_TRUE(folder.MakeFile("empty.config", ""));
    BootConfigData empty(kMemDefault);
    EXPECT_TRUE(empty.ReadFile((folder / "empty.config").c_str(), arguments, 2));
    EXPECT_EQ(Dump(empty), (Entries{{"x", {"2"}}}));
}

TEST(BootConfigData, ReadFileTakesFilesLargerThanTheStackBuffer)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::string text;
    Entries expected;
    for (int i = 0; i < 400; ++i)
    {
        text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
        expected.push_back({"key" + std::to_string(i), {"value " + std::to_string(i)}});
    }
    // Sizes around the point where the buffer moves from the stack to the heap.
    for (size_t size : {size_t(1998), size_t(1999), text.size()})
    {
        std::string head = text.substr(0, size);
        ASSERT_TRUE(folder.MakeFile("boot.config", head));
        BootConfigData expectedConfig(kMemDefault);
        expectedConfig.AddText(head.c_str(), nullptr, 0);
        BootConfigData config(kMemDefault);
        ASSERT_TRUE(config.ReadFile((folder / "boot.config").c_str(), nullptr, 0));
        EXPECT_EQ(Dump(config), Dump(expectedConfig)) << size;
    }
    BootConfigData whole(kMemDefault);
    ASSERT_TRUE(whole.ReadFile((folder / "boot.config").c_str(), nullptr, 0));
    EXPECT_EQ(Dump(whole), expected);
}

TEST(BootConfig, ProcessWideStoreAnswersAfterInitialisation)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeFile("boot.config", "scripting-runtime-version=latest\nboot-test-file-only=1\n"));
    const char* arguments[] = {"-single-instance", "-boot-test-file-only", "cmd"};
    EXPECT_FALSE(InitBootConfig((folder / "absent").c_str(), arguments, 3));
    EXPECT_FALSE(BootConfig::HasKey("single-instance"));

    EXPECT_TRUE(InitBootConfig((folder / "boot.config").c_str(), arguments, 3));
    EXPECT_TRUE(BootConfig::HasKey("single-instance"));
    EXPECT_STREQ(BootConfig::GetValue("scripting-runtime-version", 0), "latest");
    EXPECT_STREQ(BootConfig::GetValue("boot-test-file-only", 0), "cmd");
    EXPECT_EQ(BootConfig::GetValue("boot-test-file-only", 1), nullptr);

    BootConfig::InitFromText("boot-test-text=t", nullptr, 0);
    const char* more[] = {"-boot-test-argument", "a"};
    BootConfig::InitFromCommandLine(more, 2);
    EXPECT_STREQ(BootConfig::GetValue("BOOT-TEST-TEXT", 0), "t");
    EXPECT_STREQ(BootConfig::GetValue("boot-test-argument", 0), "a");
}
} // namespace
