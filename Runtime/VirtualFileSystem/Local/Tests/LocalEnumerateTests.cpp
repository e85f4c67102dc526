#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Local/Tests/LocalHandlerFixture.h"

namespace
{
class LocalEnumerate : public LocalHandlerFixture
{
protected:
    // root/
    //   a.txt  .hidden.txt  backup~  a.TMP  CVS/  x.tmp/  .git/config  sub/b.txt  sub/.c
    void SetUp() override
    {
        LocalHandlerFixture::SetUp();
        m_Root = PathOf("root");
        ASSERT_EQ(mkdir(m_Root.c_str(), 0755), 0);
        for (const char* file :
             {"a.txt", ".hidden.txt", "backup~", "a.TMP", ".git/config", "sub/b.txt", "sub/.c"})
        {
            const std::string path = m_Root + "/" + file;
            const std::string folder = path.substr(0, path.rfind('/'));
            mkdir(folder.c_str(), 0755);
            ASSERT_TRUE(TemporaryFolder::WriteFile(path, file));
        }
        for (const char* folder : {"CVS", "x.tmp"})
            ASSERT_EQ(mkdir((m_Root + "/" + folder).c_str(), 0755), 0);
    }

    // The listed paths relative to the root, in listed order.
    std::vector<std::string> List(const std::string& path, bool recursive, std::uint32_t filter,
                                  bool* ok = nullptr)
    {
        dynamic_array<DirectoryEntry> items;
        const bool result = m_FileSystem()->Enumerate(path.c_str(), items, recursive, filter);
        if (ok != nullptr)
            *ok = result;
        std::vector<std::string> names;
        for (const DirectoryEntry& item : items)
        {
            std::string listed = item.path;
            EXPECT_EQ(listed.compare(0, m_Root.size() + 1, m_Root + "/"), 0) << listed;
            names.push_back(listed.substr(m_Root.size() + 1));
        }
        return names;
    }

    static FileSystem* m_FileSystem() { return GetFileSystem(); }

    static std::set<std::string> AsSet(const std::vector<std::string>& names)
    {
        return std::set<std::string>(names.begin(), names.end());
    }

    std::string m_Root;
};

TEST_F(LocalEnumerate, FilterBitsExcludeItemsAndTheFoldersTheyExcludeAreNotEntered)
{
    struct Case
    {
        std::uint32_t filter;
        std::set<std::string> expected;
    };
    const std::set<std::string> everything = {"a.txt",  ".hidden.txt", "backup~", "a.TMP",
                                              ".git",   ".git/config", "sub",     "sub/b.txt",
                                              "sub/.c", "CVS",         "x.tmp"};
    const Case cases[] = {
        {0, everything},
        {kEnumSkipHiddenFiles,
         {"a.txt", "backup~", "a.TMP", ".git", ".git/config", "sub", "sub/b.txt", "CVS", "x.tmp"}},
        {kEnumSkipHiddenDirectories,
         {"a.txt", ".hidden.txt", "backup~", "a.TMP", "sub", "sub/b.txt", "sub/.c", "CVS", "x.tmp"}},
        {kEnumSkipVisibleFiles, {".hidden.txt", ".git", "sub", "sub/.c", "CVS", "x.tmp"}},
        {kEnumSkipVisibleDirectories, {"a.txt", ".hidden.txt", "backup~", "a.TMP", ".git", ".git/config"}},
        {kEnumSkipSpecialNames, {"a.txt", "a.TMP", "sub", "sub/b.txt", "x.tmp"}},
        {kEnumSkipTempFiles,
         {"a.txt", ".hidden.txt", "backup~", ".git", ".git/config", "sub", "sub/b.txt", "sub/.c", "CVS",
          "x.tmp"}},
        {kEnumSkipHiddenFiles | kEnumSkipVisibleDirectories,
         {"a.txt", "backup~", "a.TMP", ".git", ".git/config"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsSet(List(m_Root, true, c.filter)), c.expected) << "filter " << c.filter;
}

TEST_F(LocalEnumerate, RecursiveListingIsDepthFirstAfterEachFolderRecord)
{
    const std::vector<std::string> names = List(m_Root, true, 0);
    ASSERT_EQ(names.size(), 11u);
    for (const char* folder : {"sub", ".git"})
    {
        const auto record = std::find(names.begin(), names.end(), folder);
        ASSERT_NE(record, names.end());
        const size_t at = static_cast<size_t>(record - names.begin());
        const std::string prefix = std::string(folder) + "/";
        size_t children = 0;
        while (at + 1 + children < names.size() &&
               names[at + 1 + children].compare(0, prefix.size(), prefix) == 0)
            ++children;
        EXPECT_EQ(children, std::string(folder) == "sub" ? 2u : 1u) << folder;
    }
    EXPECT_EQ(AsSet(List(m_Root, false, 0)), (std::set<std::string>{"a.txt", ".hidden.txt", "backup~",
                                                                    "a.TMP", ".git", "sub", "CVS", "x.tmp"}));
}

TEST_F(LocalEnumerate, TrailingSeparatorGivesTheSamePathsAndRecordsDescribeTheItems)
{
    EXPECT_EQ(List(m_Root + "/", true, 0), List(m_Root, true, 0));

    struct utimbuf times = {1000, 1500000000};
    ASSERT_EQ(utime((m_Root + "/a.txt").c_str(), &times), 0);
    ASSERT_EQ(symlink((m_Root + "/sub").c_str(), (m_Root + "/sub-link").c_str()), 0);
    ASSERT_EQ(symlink((m_Root + "/gone").c_str(), (m_Root + "/dangling").c_str()), 0);

    dynamic_array<DirectoryEntry> items;
    ASSERT_TRUE(GetFileSystem()->EnumerateShallow(m_Root.c_str(), items, 0));
    int seen = 0;
    for (const DirectoryEntry& item : items)
    {
        const std::string name = std::string(item.path).substr(m_Root.size() + 1);
        EXPECT_EQ(item.isHidden, name[0] == '.') << name;
        if (name == "a.txt")
        {
            ++seen;
            EXPECT_FALSE(item.isDirectory);
            EXPECT_FALSE(item.isSymLink);
            EXPECT_EQ(item.lastModified.ticks,
                      1500000000LL * kDateTimeTicksPerSecond + kDateTimeUnixEpochTicks);
        }
        else if (name == "sub-link")
        {
            ++seen;
            EXPECT_TRUE(item.isDirectory);
            EXPECT_TRUE(item.isSymLink);
        }
        else if (name == "dangling")
        {
            ++seen;
            EXPECT_FALSE(item.isDirectory);
            EXPECT_TRUE(item.isSymLink);
            EXPECT_EQ(item.lastModified.ticks, 0);
        }
        else if (name == "sub")
        {
            ++seen;
            EXPECT_TRUE(item.isDirectory);
            EXPECT_FALSE(item.isSymLink);
        }
    }
    EXPECT_EQ(seen, 4);
}

TEST_F(LocalEnumerate, AFolderThatCannotBeOpenedListsNothing)
{
    bool ok = true;
    EXPECT_TRUE(List(m_Root + "/missing", true, 0, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(List(m_Root + "/a.txt", false, 0, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(LocalEnumerate, AnItemWhosePathDoesNotFitARecordFailsTheListing)
{
    // Build a folder whose path leaves room for a short name but not for a long one.
    std::string folder = m_Root + "/deep";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    while (folder.size() < kFileMaxPathLength - 120)
    {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string longName(kFileMaxPathLength - folder.size(), 'n');
    ASSERT_TRUE(TemporaryFolder::WriteFile(folder + "/" + longName, "too long"));

    LogCapture capture;
    dynamic_array<DirectoryEntry> items;
    EXPECT_FALSE(GetFileSystem()->Enumerate((m_Root + "/deep").c_str(), items, true, 0));
    for (const DirectoryEntry& item : items)
        EXPECT_LE(std::string(item.path).size(), kFileMaxPathLength);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
    EXPECT_NE(capture.Entries()[0].message.find(longName), std::string::npos);

    // A recursive delete removes what it can reach and leaves the unlisted item alone.
    FileEntry deep((m_Root + "/deep").c_str());
    EXPECT_FALSE(deep.Delete(true));
    EXPECT_EQ(TemporaryFolder::ReadFile(folder + "/" + longName), "too long");

    // One character shorter fits exactly.
    ASSERT_EQ(rename((folder + "/" + longName).c_str(), (folder + "/" + longName.substr(1)).c_str()), 0);
    items.clear();
    EXPECT_TRUE(GetFileSystem()->Enumerate((m_Root + "/deep").c_str(), items, true, 0));
    EXPECT_EQ(std::string(items.back().path).size(), kFileMaxPathLength);
}
} // namespace
