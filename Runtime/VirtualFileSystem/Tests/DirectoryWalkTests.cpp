#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/DirectoryWalk.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// A local handler over a fixed tree held in memory, listed in the order the tree gives.
class TreeHandler : public LocalFileSystemHandler
{
public:
    struct Item
    {
        std::string name;
        bool isDirectory;
    };
    std::map<std::string, std::vector<Item>> tree;
    std::vector<std::string> enumerated;

    bool Open(FileEntry&, FilePermission, std::uint32_t) override { return false; }
    bool ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool Read(FileEntry&, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*) override
    {
        return false;
    }
    bool Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, std::int64_t, FileOrigin) override { return false; }
    std::uint64_t Tell(FileEntry&) override { return 0; }
    bool Truncate(FileEntry&, std::uint64_t) override { return false; }
    std::uint64_t Size(FileEntry&) override { return 0; }
    bool IsDirectory(FileEntry& entry) override { return tree.count(entry.path) != 0; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Exists(FileEntry& entry) override { return tree.count(entry.path) != 0; }
    core::string GetApplicationFolder() override { return core::string(); }
    core::string GetApplicationContentsFolder() override { return core::string(); }

    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void*,
                   std::uint32_t filter) override
    {
        EXPECT_FALSE(recursive);
        enumerated.push_back(entry.path);
        auto found = tree.find(entry.path);
        if (found == tree.end())
        {
            entry.error = kFileErrorNotFound;
            return false;
        }
        for (const Item& item : found->second)
        {
            if (IsExcludedByEnumerateFilter(item.name.c_str(), item.isDirectory, filter))
                continue;
            DirectoryEntry record{};
            const std::string path = found->first + "/" + item.name;
            std::strncpy(record.path, path.c_str(), sizeof(record.path) - 1);
            record.isDirectory = item.isDirectory;
            record.isHidden = item.name[0] == '.';
            out.push_back(record);
        }
        return true;
    }
};

struct Visit
{
    std::vector<std::string> reported;
    std::vector<std::string> accept; // paths the callback answers true for
    bool acceptAll = false;
};

bool Record(const DirectoryEntry* item, void* userData)
{
    Visit* visit = static_cast<Visit*>(userData);
    visit->reported.push_back(item->path);
    if (visit->acceptAll)
        return true;
    for (const std::string& path : visit->accept)
    {
        if (path == item->path)
            return true;
    }
    return false;
}

class DirectoryWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Handler = MOXEL_NEW(TreeHandler, kMemFile);
        m_Handler->tree = {
            {"/r", {{"a", true}, {"f1", false}, {"b", true}, {".hidden", true}}},
            {"/r/a", {{"a1", true}, {"fa", false}}},
            {"/r/a/a1", {{"deep", false}}},
            {"/r/b", {{"fb", false}}},
            {"/r/.hidden", {{"secret", false}}},
            {"/s", {{"x", false}}},
        };
        ASSERT_NE(CreateFileSystem(m_Handler, nullptr), nullptr);
    }
    void TearDown() override { DestroyFileSystem(); }

    TreeHandler* m_Handler = nullptr;
};

TEST_F(DirectoryWalk, ReportsEachLevelBeforeDescending)
{
    PathList list;
    list.Add("/r");
    Visit visit;
    visit.acceptAll = true;
    EXPECT_TRUE(list.Walk(&Record, &visit, 0));
    const std::vector<std::string> expected = {
        "/r/a",
        "/r/f1",
        "/r/b",
        "/r/.hidden",
        // then /r/a completely (with its own subfolder) before /r/b starts
        "/r/a/a1",
        "/r/a/fa",
        "/r/a/a1/deep",
        "/r/b/fb",
        "/r/.hidden/secret",
    };
    EXPECT_EQ(visit.reported, expected);
    // Files are never entered, even though the callback said yes.
    const std::vector<std::string> enumerated = {"/r", "/r/a", "/r/a/a1", "/r/b", "/r/.hidden"};
    EXPECT_EQ(m_Handler->enumerated, enumerated);
}

TEST_F(DirectoryWalk, OnlyAcceptedDirectoriesAreEntered)
{
    PathList list;
    list.Add("/r");
    Visit none;
    list.Walk(&Record, &none, 0);
    EXPECT_EQ(none.reported, (std::vector<std::string>{"/r/a", "/r/f1", "/r/b", "/r/.hidden"}));

    Visit some;
    some.accept = {"/r/b", "/r/f1"};
    list.Walk(&Record, &some, 0);
    EXPECT_EQ(some.reported, (std::vector<std::string>{"/r/a", "/r/f1", "/r/b", "/r/.hidden", "/r/b/fb"}));
}

TEST_F(DirectoryWalk, HiddenDirectoriesFilteredAreNeitherReportedNorEntered)
{
    PathList list;
    list.Add("/r");
    Visit visit;
    visit.acceptAll = true;
    list.Walk(&Record, &visit, kEnumSkipHiddenDirectories);
    for (const std::string& path : visit.reported)
        EXPECT_EQ(path.find(".hidden"), std::string::npos) << path;
    EXPECT_EQ(visit.reported.size(), 7u);
}

TEST_F(DirectoryWalk, RootsAreWalkedInOrderAndMissingOnesSkipped)
{
    PathList list;
    list.Add(core::string("/s"));
    list.Add("/missing");
    list.Add("/r/f1"); // a file as a root
    list.Add("/r/b");
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetEntry(0).handler, m_Handler); // the local handler when none is given
    Visit visit;
    visit.acceptAll = true;
    EXPECT_TRUE(list.Walk(&Record, &visit, 0));
    EXPECT_EQ(visit.reported, (std::vector<std::string>{"/s/x", "/r/b/fb"}));

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    Visit after;
    EXPECT_TRUE(list.Walk(&Record, &after, 0));
    EXPECT_TRUE(after.reported.empty());
}
} // namespace
