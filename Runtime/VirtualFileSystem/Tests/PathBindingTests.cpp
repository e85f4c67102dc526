#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/PathBinding.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Resolve(const std::string& path)
{
    const core::string resolved = ResolvePathCase(path.c_str());
    EXPECT_EQ(resolved.get_memory_label(), kMemString);
    return std::string(resolved.c_str(), resolved.size());
}

class PathBinding : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        ASSERT_TRUE(m_Folder.MakeDirectory("Foo"));
        ASSERT_TRUE(m_Folder.MakeFile("Foo/Bar.txt"));
        ASSERT_TRUE(m_Folder.MakeDirectory("Foo/Sub"));
        ASSERT_TRUE(m_Folder.MakeFile("Foo/Sub/Deep.Bin"));
    }

    ScratchFolder m_Folder;
};

TEST_F(PathBinding, ExistingItemsTakeTheirCaseOnDisk)
{
    const std::string base = m_Folder.Path();
    const std::string upperBase = Upper(base);
    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {upperBase + "/FOO/bar.TXT", base + "/Foo/Bar.txt"},
        {base + "/foo/sub/deep.bin", base + "/Foo/Sub/Deep.Bin"},
        {base + "/Foo/Bar.txt", base + "/Foo/Bar.txt"},
        // Runs of separators collapse and trailing ones go once the path resolves.
        {"//" + upperBase.substr(1) + "//foo//", base + "/Foo"},
        {upperBase + "/foo/SUB/", base + "/Foo/Sub"},
        // "." and ".." are directory entries like any other.
        {base + "/foo/./sub/../BAR.txt", base + "/Foo/./Sub/../Bar.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.path), c.expected) << c.path;
}

TEST_F(PathBinding, UnresolvedRestStaysAsWritten)
{
    const std::string base = m_Folder.Path();
    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {base + "/Missing/X/y", base + "/Missing/X/y"},
        {Upper(base) + "/FOO/missing//X//", base + "/Foo/missing//X//"},
        // A file used as a folder ends the resolution after the file.
        {base + "/foo/bar.TXT/Inner", base + "/Foo/Bar.txt/Inner"},
        // A longer or shorter name is no match.
        {base + "/Foo/Bar.tx", base + "/Foo/Bar.tx"},
        {base + "/Foo/Bar.txt2", base + "/Foo/Bar.txt2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.path), c.expected) << c.path;
}

TEST_F(PathBinding, EmptyAndSeparatorOnlyPaths)
{
    EXPECT_EQ(Resolve(""), "");
    EXPECT_EQ(Resolve("/"), "/");
    EXPECT_EQ(Resolve("///"), "/");
    EXPECT_EQ(ResolvePathCase(static_cast<const char*>(nullptr)).size(), 0u);
    EXPECT_EQ(std::string(ResolvePathCase(core::string("///")).c_str()), "/");
}

TEST_F(PathBinding, BytesAboveAsciiMatchOnlyWhenEqual)
{
    ASSERT_TRUE(m_Folder.MakeFile("Caf\xc3\xa9"));
    const std::string base = m_Folder.Path();
    EXPECT_EQ(Resolve(base + "/CAF\xc3\xa9"), base + "/Caf\xc3\xa9");
    // The capital letter is another byte sequence, not a case variant.
    EXPECT_EQ(Resolve(base + "/CAF\xc3\x89"), base + "/CAF\xc3\x89");
}

TEST_F(PathBinding, FirstMatchInDirectoryOrderWins)
{
    ASSERT_TRUE(m_Folder.MakeFile("Readme"));
    ASSERT_TRUE(m_Folder.MakeFile("README"));
    // ls -U lists a directory in the order the system returns it.
    const std::string command = "ls -U -a '" + m_Folder.Path() + "'";
    FILE* listing = popen(command.c_str(), "r");
    ASSERT_NE(listing, nullptr);
    std::string first;
    char line[256];
    while (first.empty() && std::fgets(line, sizeof(line), listing) != nullptr)
    {
        std::string name(line);
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name == "Readme" || name == "README")
            first = name;
    }
    pclose(listing);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Resolve(m_Folder / "readme"), m_Folder / first);
    // Even the exact spelling loses to an earlier entry that differs only in case.
    EXPECT_EQ(Resolve(m_Folder / (first == "README" ? "Readme" : "README")), m_Folder / first);
}

TEST_F(PathBinding, RelativePathsResolveInTheWorkingDirectory)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("Data"));
    ASSERT_TRUE(m_Folder.MakeFile("Data/X"));
    ASSERT_TRUE(m_Folder.MakeFile("A"));
    ScopedWorkingDirectory cwd(m_Folder.Path());
    ASSERT_TRUE(cwd.Changed());
    EXPECT_EQ(Resolve("data/x"), "Data/X");
    EXPECT_EQ(Resolve("./a"), "./A");
    EXPECT_EQ(Resolve("DATA//x/"), "Data/X");
    EXPECT_EQ(Resolve("nothing/here"), "nothing/here");
}

TEST_F(PathBinding, EntryPathIsRewrittenInPlace)
{
    FileEntry entry;
    const std::string written = Upper(m_Folder.Path()) + "/FOO/SUB/DEEP.BIN";
    ASSERT_LT(written.size(), sizeof(entry.path));
    std::strcpy(entry.path, written.c_str());
    ResolveEntryPathCase(entry);
    EXPECT_STREQ(entry.path, (m_Folder.Path() + "/Foo/Sub/Deep.Bin").c_str());

    // The longest path an entry holds keeps its end and its terminator.
    std::string longPath = m_Folder.Path() + "/foo/";
    longPath.append(kFileMaxPathLength - longPath.size(), 'q');
    std::strcpy(entry.path, longPath.c_str());
    ResolveEntryPathCase(entry);
    EXPECT_EQ(std::strlen(entry.path), kFileMaxPathLength);
    EXPECT_EQ(std::string(entry.path).substr(0, m_Folder.Path().size() + 5), m_Folder.Path() + "/Foo/");
}
} // namespace
