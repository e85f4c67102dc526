#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/ChainFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestFixture.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
// A recording handler that refuses every open for writing, as an archive does.
class ReadOnlyHandler : public RecordingHandler
{
public:
    using RecordingHandler::RecordingHandler;
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override
    {
        if (mode != kFileRead)
            return false;
        return RecordingHandler::Open(entry, mode, flags);
    }
};

class ChainFileSystemTest : public FileSystemFixture
{
protected:
    // Stands for the disk: the first member. Claims every path.
    RecordingHandler m_Disk{""};
    // Stands for the data archive: the second member, asked first.
    ReadOnlyHandler m_Archive{""};
    ChainFileSystem m_Chain;

    // An entry bound to the chain, as the file system binds paths to its default handler.
    void BindToChain(FileEntry& entry, const char* path) { entry.Init(path, &m_Chain); }
};

TEST_F(ChainFileSystemTest, WithoutMembersEveryOperationGivesItsNeutralAnswer)
{
    FileEntry entry;
    BindToChain(entry, "/data/level0");
    ASSERT_EQ(entry.owner, &m_Chain);

    FileEntry other;
    BindToChain(other, "/data/other");
    FileLocationInfo location;
    core::string parent;
    dynamic_array<DirectoryEntry> listing;
    std::uint64_t context = 0;

    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"Open", [&] { return m_Chain.Open(entry, kFileRead, 0); }},
        {"Exists", [&] { return m_Chain.Exists(entry); }},
        {"IsDirectory", [&] { return m_Chain.IsDirectory(entry); }},
        {"IsSymLink", [&] { return m_Chain.IsSymLink(entry); }},
        {"ClaimsPath", [&] { return m_Chain.ClaimsPath(entry.path); }},
        {"IsAbsolute", [&] { return m_Chain.IsAbsolute(entry.path); }},
        {"RewritePath", [&] { return m_Chain.RewritePath(entry, parent); }},
        {"IsLocked", [&] { return m_Chain.IsLocked(entry); }},
        {"GetLocationInfo", [&] { return m_Chain.GetLocationInfo(entry, location); }},
        {"SetFileFlags", [&] { return m_Chain.SetFileFlags(entry, 1, 1); }},
        {"CreateFile", [&] { return m_Chain.CreateFile(entry); }},
        {"CreateDirectory", [&] { return m_Chain.CreateDirectory(entry); }},
        {"Delete", [&] { return m_Chain.Delete(entry, false); }},
        {"DeleteRecursive", [&] { return m_Chain.DeleteRecursive(entry); }},
        {"Canonicalize", [&] { return m_Chain.Canonicalize(entry, other); }},
        {"Lock", [&] { return m_Chain.Lock(entry, kFileLockShared); }},
        {"CopyFile", [&] { return m_Chain.CopyFile(entry, other); }},
        {"Move", [&] { return m_Chain.Move(entry, other); }},
        {"ConditionalExists", [&] { return m_Chain.ConditionalExists(entry, false); }},
        {"Enumerate", [&] { return m_Chain.Enumerate(entry, listing, true, &context, 0); }},
        {"SetFileTime", [&] { return m_Chain.SetFileTime(entry); }},
    };
    for (const auto& [name, operation] : cases)
        EXPECT_FALSE(operation()) << name;

    EXPECT_EQ(m_Chain.Size(entry), 0u);
    EXPECT_EQ(m_Chain.GetFileFlags(entry), 0u);
    EXPECT_EQ(m_Chain.GetLastModified(entry).ticks, 0);
    EXPECT_EQ(m_Chain.GetLastPathComponent(entry.path), nullptr);
    EXPECT_EQ(m_Chain.GetStorageInfo(entry).values[0], 0u);
    EXPECT_TRUE(listing.empty());
    const core::string absolute = m_Chain.ToAbsolute("relative/path");
    EXPECT_STREQ(absolute.c_str(), "relative/path");
    EXPECT_EQ(absolute.get_memory_label(), kMemString);
    EXPECT_TRUE(m_Chain.Close(entry));
    EXPECT_EQ(m_Chain.UnsupportedOperation(entry), false);
    EXPECT_EQ(entry.error, kFileErrorNotSupported);
    EXPECT_STREQ(m_Chain.GetName(), "Chain");
}

TEST_F(ChainFileSystemTest, MemberAddedLastIsAskedFirst)
{
    m_Chain.Add(&m_Disk).Add(&m_Archive);
    m_Disk.files["/data/both"] = "loose file";
    m_Archive.files["/data/both"] = "node";
    m_Disk.files["/data/disk-only"] = "only on disk";

    FileEntry both;
    BindToChain(both, "/data/both");
    EXPECT_TRUE(m_Chain.Exists(both));
    EXPECT_EQ(m_Chain.Size(both), 4u);
    EXPECT_EQ(both.owner, &m_Chain);

    FileEntry diskOnly;
    BindToChain(diskOnly, "/data/disk-only");
    EXPECT_EQ(m_Chain.Size(diskOnly), 12u);

    FileEntry missing;
    BindToChain(missing, "/data/missing");
    EXPECT_FALSE(m_Chain.Exists(missing));
    EXPECT_EQ(m_Chain.Size(missing), 0u);

    // Each member sees the path through an entry it bound itself.
    const int archiveBinds = m_Archive.binds;
    const int diskBinds = m_Disk.binds;
    m_Chain.Exists(missing);
    EXPECT_EQ(m_Archive.binds, archiveBinds + 1);
    EXPECT_EQ(m_Disk.binds, diskBinds + 1);
    EXPECT_EQ(m_Archive.releases, m_Archive.binds);
}

TEST_F(ChainFileSystemTest, OpenHandsTheEntryToTheMemberThatOpenedIt)
{
    m_Chain.Add(&m_Disk).Add(&m_Archive);
    m_Disk.files["/data/both"] = "loose file";
    m_Archive.files["/data/both"] = "node";
    m_Disk.files["/data/disk-only"] = "only on disk";

    struct Case
    {
        const char* path;
        FilePermission mode;
        RecordingHandler* servedBy;
        const char* contents;
    };
    const Case cases[] = {
        {"/data/both", kFileRead, &m_Archive, "node"},
        {"/data/disk-only", kFileRead, &m_Disk, "only on disk"},
        // The archive refuses to write, so writes reach the disk.
        {"/data/both", kFileReadWrite, &m_Disk, "loose file"},
    };
    for (const Case& c : cases)
    {
        FileEntry entry;
        BindToChain(entry, c.path);
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, c.mode, 0)) << c.path;
        EXPECT_EQ(file.GetEntry().owner, c.servedBy) << c.path;
        EXPECT_EQ(file.GetEntry().io, c.servedBy) << c.path;
        char buffer[32] = {};
        std::uint64_t read = 0;
        EXPECT_TRUE(file.Read(sizeof(buffer), buffer, &read)) << c.path;
        EXPECT_EQ(std::string(buffer, read), c.contents) << c.path;
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(ChainFileSystemTest, FailedOpenLeavesTheEntryWithTheChain)
{
    m_Chain.Add(&m_Disk).Add(&m_Archive);
    FileEntry entry;
    BindToChain(entry, "/data/missing");
    FileAccessor file;
    EXPECT_FALSE(file.Open(entry, kFileRead, 0));
    EXPECT_EQ(file.GetEntry().owner, &m_Chain);
    EXPECT_EQ(file.GetEntry().io, &m_Chain);
    EXPECT_STREQ(file.GetEntry().path, "/data/missing");
    // The disk, asked last, reported why.
    EXPECT_EQ(file.GetEntry().error, kFileErrorNotFound);
    EXPECT_TRUE(file.Close());
    // Every member released the binding it was given.
    EXPECT_EQ(m_Archive.releases, m_Archive.binds);
    EXPECT_EQ(m_Disk.releases, m_Disk.binds);
}

TEST_F(ChainFileSystemTest, MemberListChanges)
{
    RecordingHandler third{""};
    m_Chain.Add(&m_Disk).Add(&m_Archive).Add(&m_Disk);
    ASSERT_EQ(m_Chain.GetHandlers().size(), 3u);

    // A member added twice is asked twice.
    FileEntry entry;
    BindToChain(entry, "/nowhere");
    const int diskBinds = m_Disk.binds;
    EXPECT_FALSE(m_Chain.Exists(entry));
    EXPECT_EQ(m_Disk.binds, diskBinds + 2);

    m_Chain.Remove(&third);
    EXPECT_EQ(m_Chain.GetHandlers().size(), 3u);
    m_Chain.Remove(&m_Disk);
    ASSERT_EQ(m_Chain.GetHandlers().size(), 1u);
    EXPECT_EQ(m_Chain.GetHandlers()[0], &m_Archive);

    m_Chain.Set(&third);
    ASSERT_EQ(m_Chain.GetHandlers().size(), 1u);
    EXPECT_EQ(m_Chain.GetHandlers()[0], &third);
    m_Chain.Clear();
    EXPECT_TRUE(m_Chain.GetHandlers().empty());
}

TEST_F(ChainFileSystemTest, EnumerateListsEveryMemberArchiveFirst)
{
    m_Chain.Add(&m_Disk).Add(&m_Archive);
    m_Disk.files["/data/a"] = "";
    m_Archive.files["/data/a"] = "";
    m_Archive.files["/data/b"] = "";

    FileEntry entry;
    BindToChain(entry, "/data");
    dynamic_array<DirectoryEntry> listing;
    std::uint64_t context = 7;
    ASSERT_TRUE(m_Chain.Enumerate(entry, listing, false, &context, 0));
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_STREQ(listing[0].path, "/data/a");
    EXPECT_STREQ(listing[1].path, "/data/b");
    EXPECT_STREQ(listing[2].path, "/data/a");
    // The context reaches every member unchanged.
    ASSERT_EQ(m_Archive.enumerateContexts.size(), 1u);
    EXPECT_EQ(m_Archive.enumerateContexts[0], 7u);
    EXPECT_EQ(m_Disk.enumerateContexts[0], 7u);
}

TEST_F(ChainFileSystemTest, ToAbsoluteTakesTheFirstAnswerThatChangesThePath)
{
    // The recording local handler makes relative paths absolute; the archive stand-in keeps them.
    FileSystem::SetCurrentDirectory("/game");
    RecordingHandler archive{"/game/Data"};
    m_Chain.Add(m_Local).Add(&archive);
    EXPECT_STREQ(m_Chain.ToAbsolute("Data/level0").c_str(), "/game/Data/level0");
    EXPECT_STREQ(m_Chain.ToAbsolute("/game/Data/level0").c_str(), "/game/Data/level0");
    EXPECT_TRUE(m_Chain.IsAbsolute("/x"));
    EXPECT_FALSE(m_Chain.IsAbsolute("x"));
}

TEST_F(ChainFileSystemTest, FirstSuccessEndsTheWalk)
{
    m_Chain.Add(&m_Disk).Add(&m_Archive);
    m_Disk.files["/data/save"] = "x";
    FileEntry entry;
    BindToChain(entry, "/data/save");
    EXPECT_TRUE(m_Chain.DeleteRecursive(entry));
    ASSERT_EQ(m_Archive.deleted.size(), 1u);
    EXPECT_EQ(m_Archive.deleted[0], "/data/save(recursive)");
    EXPECT_EQ(m_Disk.deleted.back(), "/data/save(recursive)");
    EXPECT_EQ(m_Disk.files.count("/data/save"), 0u);

    FileEntry destination;
    BindToChain(destination, "/data/moved");
    EXPECT_TRUE(m_Chain.Move(entry, destination));
    ASSERT_EQ(m_Archive.moves.size(), 1u);
    EXPECT_EQ(m_Archive.moves[0].second, "/data/moved");
    EXPECT_TRUE(m_Disk.moves.empty());
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The player's local handler resolves the letter case of paths when it binds them; inside the
// chain it still does, for queries and for opened files.
TEST_F(ChainFileSystemTest, LocalMemberResolvesLetterCase)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeDirectory("Data"));
    ASSERT_TRUE(folder.MakeFile("Data/Level0", "level bytes"));

    PlayerLocalFileSystem local;
    m_Chain.Add(&local).Add(&m_Archive);

    const std::string written = Upper(folder.Path()) + "/DATA/LEVEL0";
    FileEntry entry;
    BindToChain(entry, written.c_str());
    EXPECT_TRUE(m_Chain.Exists(entry));
    EXPECT_EQ(m_Chain.Size(entry), 11u);
    EXPECT_FALSE(m_Chain.IsDirectory(entry));

    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileRead, 0));
    EXPECT_EQ(file.GetEntry().owner, &local);
    EXPECT_STREQ(file.GetEntry().path, (folder.Path() + "/Data/Level0").c_str());
    char buffer[16] = {};
    std::uint64_t read = 0;
    EXPECT_TRUE(file.Read(sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "level bytes");
    EXPECT_TRUE(file.Close());

    FileEntry folderEntry;
    BindToChain(folderEntry, (Upper(folder.Path()) + "/data").c_str());
    dynamic_array<DirectoryEntry> listing;
    std::uint64_t context = 0;
    ASSERT_TRUE(m_Chain.Enumerate(folderEntry, listing, false, &context, 0));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_STREQ(listing[0].path, (folder.Path() + "/Data/Level0").c_str());
}

// True when another open file description of path can take an exclusive lock right now.
bool CanLockElsewhere(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
}

// The member that takes a lock keeps the entry, so that the unlock reaches it.
TEST_F(ChainFileSystemTest, LockIsHeldByTheMemberThatTookIt)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(folder.MakeFile("prefs", "x"));
    PlayerLocalFileSystem local;
    m_Archive.lockResult = false; // archives take no locks
    m_Chain.Add(&local).Add(&m_Archive);

    FileEntry entry;
    BindToChain(entry, (folder / "prefs").c_str());
    FileAccessor holder;
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &holder));
    EXPECT_EQ(holder.GetEntry().owner, &local);
    EXPECT_FALSE(CanLockElsewhere(folder / "prefs"));
    ASSERT_TRUE(holder.GetEntry().Lock(kFileUnlock, nullptr));
    EXPECT_TRUE(CanLockElsewhere(folder / "prefs"));

    FileEntry missing;
    BindToChain(missing, (folder / "no-such-folder/prefs").c_str());
    EXPECT_FALSE(missing.Lock(kFileLockShared, nullptr));
    EXPECT_EQ(missing.owner, &m_Chain);
}
} // namespace
