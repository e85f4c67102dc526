#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileMoveCopy.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/RecordingFileSystemHandler.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
bool EndsWith(const char* path, const std::string& name)
{
    const size_t length = std::strlen(path);
    return !name.empty() && length >= name.size() && name == path + length - name.size();
}

// A second handler of the local disk that serves only the paths under its prefix, so that moves
// between it and the file system's own local handler cross handlers on one disk. Failures can be
// injected by the last path component.
class PrefixLocalHandler : public LocalFileSystemPosix
{
public:
    explicit PrefixLocalHandler(std::string prefix) : m_Prefix(std::move(prefix)) {}

    std::vector<std::pair<std::string, std::string>> moves;
    bool moveUnsupported = false;
    bool failEnumerate = false;
    std::string refuseDeleteName;
    std::string refuseWriteName;

    bool ClaimsPath(const char* path) override
    {
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    bool Move(FileEntry& source, FileEntry& destination) override
    {
        moves.emplace_back(source.path, destination.path);
        if (!moveUnsupported)
            return LocalFileSystemPosix::Move(source, destination);
        source.error = kFileErrorNotSupported;
        return false;
    }
    bool Delete(FileEntry& entry, bool recursive) override
    {
        if (!EndsWith(entry.path, refuseDeleteName))
            return LocalFileSystemPosix::Delete(entry, recursive);
        entry.error = kFileErrorAccessDenied;
        return false;
    }
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override
    {
        if (mode == kFileRead || !EndsWith(entry.path, refuseWriteName))
            return LocalFileSystemPosix::Open(entry, mode, flags);
        entry.error = kFileErrorAccessDenied;
        return false;
    }
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override
    {
        return !failEnumerate && LocalFileSystemPosix::Enumerate(entry, out, recursive, context, filter);
    }

private:
    std::string m_Prefix;
};

// An in-memory handler of flat files under "test:/" that records its reads, moves and deletions
// in order and can be told to fail them.
class FaultyMemoryHandler : public RecordingHandler
{
public:
    FaultyMemoryHandler() : RecordingHandler("test:/") {}

    std::vector<std::uint64_t> readSizes;
    std::vector<std::string> events;
    std::uint64_t writeBudget = UINT64_MAX; // bytes accepted in total; a write beyond them fails
    std::set<std::string> refuseDelete;
    std::set<std::string> refuseMoveFrom;

    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override
    {
        const bool ok = RecordingHandler::Read(entry, size, buffer, bytesRead);
        readSizes.push_back(*bytesRead);
        return ok;
    }
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override
    {
        if (size > writeBudget)
            return false;
        writeBudget -= size;
        return RecordingHandler::Write(entry, size, data, written);
    }
    bool Delete(FileEntry& entry, bool recursive) override
    {
        events.push_back("delete " + std::string(entry.path));
        return refuseDelete.count(entry.path) == 0 && RecordingHandler::Delete(entry, recursive);
    }
    bool Move(FileEntry& source, FileEntry& destination) override
    {
        events.push_back("move " + std::string(source.path) + " " + destination.path);
        const auto found = files.find(source.path);
        if (refuseMoveFrom.count(source.path) != 0 || found == files.end())
        {
            source.error = kFileErrorOther;
            return false;
        }
        std::string contents = found->second;
        files.erase(found);
        files[destination.path] = contents;
        return true;
    }
};

std::string Pattern(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) ^ (i >> 9));
    return bytes;
}

std::string Contents(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(descriptor, buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    close(descriptor);
    return bytes;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

ino_t Inode(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(path.c_str()))
    {
        while (const dirent* item = readdir(directory))
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                names.push_back(item->d_name);
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of a file read through the file system, or "<missing>".
std::string ReadThrough(const char* path)
{
    FileAccessor reader;
    if (!reader.OpenPath(path, kFileRead, 0))
        return "<missing>";
    std::string bytes(static_cast<size_t>(reader.GetFileLength()), 0);
    std::uint64_t got = 0;
    if (!bytes.empty() && (!reader.Read(bytes.size(), bytes.data(), &got) || got != bytes.size()))
        return "<short>";
    return bytes;
}

bool WriteThrough(const char* path, const std::string& bytes)
{
    FileAccessor writer;
    std::uint64_t written = 0;
    return writer.OpenPath(path, kFileWrite, 0) && writer.Write(bytes.size(), bytes.data(), &written) &&
           written == bytes.size() && writer.Close();
}

using NameList = std::vector<std::string>;

class FileMoveCopyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Scratch.IsValid());
        ASSERT_TRUE(m_Scratch.MakeDirectory("other"));
        ASSERT_FALSE(HasFileSystem());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
        ASSERT_TRUE(GetFileSystem()->Mount(&m_Other));
        ASSERT_TRUE(GetFileSystem()->Mount(&m_Memory));
    }
    void TearDown() override
    {
        GetFileSystem()->Unmount(&m_Memory);
        GetFileSystem()->Unmount(&m_Other);
        DestroyFileSystem();
    }

    std::string At(const std::string& relative) const { return m_Scratch / relative; }
    // A folder src with three files over two levels and an empty folder.
    void MakeTree(const std::string& root)
    {
        ASSERT_TRUE(m_Scratch.MakeDirectory(root));
        ASSERT_TRUE(m_Scratch.MakeFile(root + "/a", "1"));
        ASSERT_TRUE(m_Scratch.MakeDirectory(root + "/sub"));
        ASSERT_TRUE(m_Scratch.MakeFile(root + "/sub/b", "22"));
        ASSERT_TRUE(m_Scratch.MakeDirectory(root + "/sub/deeper"));
        ASSERT_TRUE(m_Scratch.MakeFile(root + "/sub/deeper/c", Pattern(70000)));
        ASSERT_TRUE(m_Scratch.MakeDirectory(root + "/empty"));
    }
    void ExpectTree(const std::string& root)
    {
        EXPECT_EQ(Names(At(root)), (NameList{"a", "empty", "sub"}));
        EXPECT_EQ(Contents(At(root + "/a")), "1");
        EXPECT_EQ(Contents(At(root + "/sub/b")), "22");
        EXPECT_EQ(Contents(At(root + "/sub/deeper/c")), Pattern(70000));
        EXPECT_TRUE(Names(At(root + "/empty")).empty());
    }

    ScratchFolder m_Scratch;
    PrefixLocalHandler m_Other{m_Scratch / "other/"};
    FaultyMemoryHandler m_Memory;
};

TEST_F(FileMoveCopyTest, WithinOneHandlerTheMoveIsOneRename)
{
    struct Case
    {
        const char* source;
        const char* destination;
        bool destinationExists;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"file", "renamed", false, 0},
        {"file", "replaced", true, kMoveKeepBackup},
        {"folder", "moved", false, kMoveKeepBackup},
    };
    ASSERT_TRUE(m_Scratch.MakeDirectory("folder"));
    ASSERT_TRUE(m_Scratch.MakeFile("folder/inside", "x"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination);
        if (std::strcmp(c.source, "file") == 0)
        {
            ASSERT_TRUE(m_Scratch.MakeFile("file", "data"));
        }
        if (c.destinationExists)
        {
            ASSERT_TRUE(m_Scratch.MakeFile(c.destination, "old"));
        }
        const ino_t inode = Inode(At(c.source));
        FileEntry source(At(c.source).c_str());
        FileEntry destination(At(c.destination).c_str());
        EXPECT_TRUE(source.MoveTo(destination, c.flags));
        // A copy would have made a new inode.
        EXPECT_EQ(Inode(At(c.destination)), inode);
        EXPECT_FALSE(Exists(At(c.source)));
        EXPECT_FALSE(Exists(At(std::string(c.destination) + ".bak")));
    }
    EXPECT_EQ(Contents(At("replaced")), "data");
    EXPECT_EQ(Contents(At("moved/inside")), "x");
}

TEST_F(FileMoveCopyTest, AcrossHandlersAFileStreamsThroughOne64KiBBuffer)
{
    struct Case
    {
        size_t size;
        std::vector<std::uint64_t> reads;
    };
    const Case cases[] = {
        {0, {}},
        {65536, {65536}},
        {150000, {65536, 65536, 18928}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        m_Memory.files["test:/file"] = Pattern(c.size);
        m_Memory.readSizes.clear();
        FileEntry source("test:/file");
        FileEntry destination(At("copy").c_str());
        EXPECT_TRUE(source.MoveTo(destination, 0));
        EXPECT_EQ(m_Memory.readSizes, c.reads);
        EXPECT_EQ(Contents(At("copy")), Pattern(c.size));
        EXPECT_EQ(m_Memory.files.count("test:/file"), 0u);
        ASSERT_EQ(unlink(At("copy").c_str()), 0);
    }
}

TEST_F(FileMoveCopyTest, AcrossHandlersAFolderTreeIsCopiedAndTheSourceRemoved)
{
    MakeTree("src");
    FileEntry source(At("src").c_str());
    FileEntry destination(At("other/dst").c_str());
    ASSERT_EQ(destination.owner, &m_Other);
    EXPECT_TRUE(source.MoveTo(destination, 0));
    ExpectTree("other/dst");
    EXPECT_EQ(Names(m_Scratch.Path()), NameList{"other"});
    // The source folder was renamed aside, then deleted.
    EXPECT_TRUE(m_Other.moves.empty());
}

TEST_F(FileMoveCopyTest, AFolderWhoseHandlerCannotRenameItIsDeletedInPlace)
{
    MakeTree("other/src");
    m_Other.moveUnsupported = true;
    FileEntry source(At("other/src").c_str());
    FileEntry destination(At("dst").c_str());
    EXPECT_TRUE(source.MoveTo(destination, 0));
    ExpectTree("dst");
    EXPECT_TRUE(Names(At("other")).empty());
    ASSERT_EQ(m_Other.moves.size(), 1u);
    EXPECT_EQ(m_Other.moves[0].second, At("other/src.tmp"));
}

TEST_F(FileMoveCopyTest, KeepBackupMovesAnExistingDestinationAsideAndDropsItAfterwards)
{
    struct Case
    {
        bool destinationExists;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {false, {}},
        {true, {"move test:/dest test:/dest.bak", "delete test:/dest.bak"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destinationExists);
        ASSERT_TRUE(m_Scratch.MakeFile("src", "fresh"));
        m_Memory.files.clear();
        m_Memory.events.clear();
        if (c.destinationExists)
            m_Memory.files["test:/dest"] = "old";
        FileEntry source(At("src").c_str());
        FileEntry destination("test:/dest");
        EXPECT_TRUE(source.MoveTo(destination, kMoveKeepBackup));
        EXPECT_EQ(m_Memory.events, c.events);
        EXPECT_EQ(m_Memory.files, (std::map<std::string, std::string>{{"test:/dest", "fresh"}}));
        EXPECT_FALSE(Exists(At("src")));
    }

    // Onto the disk: the old file is replaced and no backup stays behind.
    m_Memory.files["test:/new"] = "from memory";
    ASSERT_TRUE(m_Scratch.MakeFile("to", "old"));
    FileEntry source("test:/new");
    FileEntry destination(At("to").c_str());
    EXPECT_TRUE(source.MoveTo(destination, kMoveKeepBackup));
    EXPECT_EQ(Contents(At("to")), "from memory");
    EXPECT_EQ(Names(m_Scratch.Path()), (NameList{"other", "to"}));
}

TEST_F(FileMoveCopyTest, AFailedCopyDeletesThePartialCopyThenPutsTheBackupBack)
{
    ASSERT_TRUE(m_Scratch.MakeFile("src", Pattern(150000)));
    m_Memory.files["test:/dest"] = "old";
    m_Memory.writeBudget = 70000;
    LogCapture capture;
    FileEntry source(At("src").c_str());
    FileEntry destination("test:/dest");
    EXPECT_FALSE(source.MoveTo(destination, kMoveKeepBackup));
    EXPECT_EQ(m_Memory.events,
              (std::vector<std::string>{"move test:/dest test:/dest.bak", "delete test:/dest",
                                        "move test:/dest.bak test:/dest"}));
    EXPECT_EQ(m_Memory.files, (std::map<std::string, std::string>{{"test:/dest", "old"}}));
    EXPECT_EQ(Contents(At("src")), Pattern(150000));
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(FileMoveCopyTest, AFailedCopyRemovesOnlyWhatItCreated)
{
    for (const bool destinationExisted : {false, true})
    {
        SCOPED_TRACE(destinationExisted);
        MakeTree("src");
        ASSERT_TRUE(m_Scratch.MakeFile("src/sub/z", "refused"));
        if (destinationExisted)
        {
            ASSERT_TRUE(m_Scratch.MakeDirectory("other/dst"));
            ASSERT_TRUE(m_Scratch.MakeFile("other/dst/keep", "mine"));
            ASSERT_TRUE(m_Scratch.MakeDirectory("other/dst/sub"));
            ASSERT_TRUE(m_Scratch.MakeFile("other/dst/sub/old", "mine too"));
        }
        m_Other.refuseWriteName = "/z";
        LogCapture capture;
        FileEntry source(At("src").c_str());
        FileEntry destination(At("other/dst").c_str());
        EXPECT_FALSE(source.MoveTo(destination, 0));
        ExpectTree("src");
        EXPECT_EQ(Contents(At("src/sub/z")), "refused");
        if (destinationExisted)
        {
            EXPECT_EQ(Names(At("other/dst")), (NameList{"keep", "sub"}));
            EXPECT_EQ(Names(At("other/dst/sub")), NameList{"old"});
            EXPECT_EQ(Contents(At("other/dst/keep")), "mine");
        }
        else
        {
            EXPECT_FALSE(Exists(At("other/dst")));
        }
        EXPECT_TRUE(capture.Entries().empty());

        FileEntry tree(At("src").c_str());
        ASSERT_TRUE(tree.Delete(true));
        FileEntry target(At("other/dst").c_str());
        target.Delete(true);
    }
}

TEST_F(FileMoveCopyTest, ASourceThatCannotBeDeletedKeepsTheOnlyCopy)
{
    m_Memory.files["test:/src"] = "data";
    m_Memory.refuseDelete.insert("test:/src");
    FileEntry source("test:/src");
    FileEntry destination(At("dst").c_str());
    EXPECT_FALSE(source.MoveTo(destination, 0));
    EXPECT_FALSE(Exists(At("dst")));
    EXPECT_EQ(m_Memory.files["test:/src"], "data");
}

TEST_F(FileMoveCopyTest, AFolderWhoseDeletionStopsHalfWayIsRestoredFromTheCopy)
{
    for (const bool rollbackWorks : {true, false})
    {
        SCOPED_TRACE(rollbackWorks);
        ASSERT_TRUE(m_Scratch.MakeDirectory("other/src"));
        ASSERT_TRUE(m_Scratch.MakeFile("other/src/a", "gone"));
        ASSERT_TRUE(m_Scratch.MakeFile("other/src/keep", "stays"));
        m_Other.moveUnsupported = true;
        m_Other.refuseDeleteName = "/keep";
        // Writes to the source's handler happen only when the copy is put back, which skips
        // what is still there.
        m_Other.refuseWriteName = rollbackWorks ? "/keep" : "/a";
        LogCapture capture;
        FileEntry source(At("other/src").c_str());
        FileEntry destination(At("dst").c_str());
        EXPECT_FALSE(source.MoveTo(destination, 0));

        // The complete copy stays at the destination in both cases.
        EXPECT_EQ(Names(At("dst")), (NameList{"a", "keep"}));
        EXPECT_EQ(Contents(At("other/src/keep")), "stays");
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        if (rollbackWorks)
        {
            EXPECT_EQ(Contents(At("other/src/a")), "gone");
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            EXPECT_FALSE(Exists(At("other/src/a")));
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message,
                      "Error while rolling data back after failed file move operation from '" +
                          At("other/src") + "' to '" + At("dst") + "'. Backup is located at '" + At("dst") +
                          "'");
            EXPECT_EQ(entries[0].mode, 17);
        }

        m_Other.refuseDeleteName.clear();
        FileEntry tree(At("other/src").c_str());
        ASSERT_TRUE(tree.Delete(true));
        FileEntry copy(At("dst").c_str());
        ASSERT_TRUE(copy.Delete(true));
    }
}

TEST_F(FileMoveCopyTest, UnrecoverableStatesAreReportedWithTheirPaths)
{
    struct Case
    {
        const char* name;
        std::function<void(FaultyMemoryHandler&)> arrange;
        bool result;
        std::string message; // %s is the source, %d the destination, %b the backup
        int mode;
    };
    const Case cases[] = {
        {"partial copy stays",
         [](FaultyMemoryHandler& memory)
         {
             memory.writeBudget = 70000;
             memory.refuseDelete.insert("test:/dest");
         },
         false, "Unable to cleanup copied data after failed file move operation from '%s' to '%d'.", 1},
        {"backup stays",
         [](FaultyMemoryHandler& memory)
         {
             memory.files["test:/dest"] = "old";
             memory.refuseDelete.insert("test:/dest.bak");
         },
         true, "Unable to delete backup after file move operation from '%s' to '%d'.", 1},
        {"backup not put back",
         [](FaultyMemoryHandler& memory)
         {
             memory.files["test:/dest"] = "old";
             memory.writeBudget = 70000;
             memory.refuseMoveFrom.insert("test:/dest.bak");
         },
         false,
         "Error while rolling data back after failed file move operation from '%s' to '%d'. Backup is "
         "located "
         "at '%b'",
         17},
    };
    ASSERT_TRUE(m_Scratch.MakeFile("src", Pattern(150000)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FaultyMemoryHandler memory;
        ASSERT_TRUE(GetFileSystem()->Mount(&memory));
        c.arrange(memory);
        std::string expected = c.message;
        const std::pair<std::string, std::string> placeholders[] = {
            {"%s", At("src")}, {"%d", "test:/dest"}, {"%b", "test:/dest.bak"}};
        for (const auto& [key, value] : placeholders)
            if (expected.find(key) != std::string::npos)
                expected.replace(expected.find(key), key.size(), value);
        {
            LogCapture capture;
            FileEntry source(At("src").c_str());
            FileEntry destination("test:/dest");
            EXPECT_EQ(source.MoveTo(destination, kMoveKeepBackup), c.result);
            const std::vector<LogCapture::Entry> entries = capture.Entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, expected);
            EXPECT_EQ(entries[0].mode, c.mode);
        }
        EXPECT_EQ(Exists(At("src")), !c.result);
        if (c.result)
        {
            ASSERT_TRUE(m_Scratch.MakeFile("src", Pattern(150000)));
        }
        GetFileSystem()->Unmount(&memory);
    }
}

TEST_F(FileMoveCopyTest, AMoveThatTheHandlerRefusesForARealReasonTriesNothingElse)
{
    ASSERT_TRUE(m_Scratch.MakeFile("file", "data"));
    ASSERT_TRUE(m_Scratch.MakeDirectory("folder"));
    ASSERT_TRUE(m_Scratch.MakeFile("folder/inside", "x"));
    struct Case
    {
        const char* source;
        const char* destination;
        std::int32_t error;
    };
    const Case cases[] = {
        {"file", "folder", kFileErrorOther}, // a file cannot replace a folder
        {"missing", "file", kFileErrorNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        FileEntry source(At(c.source).c_str());
        FileEntry destination(At(c.destination).c_str());
        EXPECT_FALSE(source.MoveTo(destination, kMoveKeepBackup));
        EXPECT_EQ(source.error, c.error);
    }
    EXPECT_EQ(Names(m_Scratch.Path()), (NameList{"file", "folder", "other"}));
    EXPECT_EQ(Contents(At("file")), "data");
    EXPECT_EQ(Names(At("folder")), NameList{"inside"});

    // Entries that no handler serves: a path too long to hold, and an empty entry.
    FileEntry tooLong(std::string(kFilePathBufferSize, 'x').c_str());
    FileEntry empty;
    FileEntry file(At("file").c_str());
    EXPECT_FALSE(file.MoveTo(tooLong, 0));
    EXPECT_FALSE(empty.MoveTo(file, 0));
    EXPECT_FALSE(file.CopyTo(empty, 0));
    EXPECT_FALSE(empty.CopyThenDelete(file, 0));
    EXPECT_EQ(Contents(At("file")), "data");
}

TEST_F(FileMoveCopyTest, AFolderListingThatFailsFailsTheMove)
{
    MakeTree("other/src");
    m_Other.failEnumerate = true;
    FileEntry source(At("other/src").c_str());
    FileEntry destination(At("dst").c_str());
    EXPECT_FALSE(source.MoveTo(destination, 0));
    EXPECT_FALSE(Exists(At("dst")));
    m_Other.failEnumerate = false;
    ExpectTree("other/src");
}

TEST_F(FileMoveCopyTest, CopyFlagsDecideWhatHappensToTheDestinationsItems)
{
    struct Case
    {
        std::uint32_t flags;
        std::vector<std::string> names;
        std::string a;
    };
    const Case cases[] = {
        {0, {"a", "empty", "stale", "sub"}, "1"},
        {kMoveOverwrite, {"a", "empty", "sub"}, "1"},
        {kCopySkipExisting, {"a", "empty", "stale", "sub"}, "kept"},
    };
    MakeTree("src");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        for (const std::string& destinationRoot : {std::string("dst"), std::string("other/dst")})
        {
            SCOPED_TRACE(destinationRoot);
            ASSERT_TRUE(m_Scratch.MakeDirectory(destinationRoot));
            ASSERT_TRUE(m_Scratch.MakeFile(destinationRoot + "/stale", "s"));
            ASSERT_TRUE(m_Scratch.MakeFile(destinationRoot + "/a", "kept"));
            FileEntry source(At("src").c_str());
            FileEntry destination(At(destinationRoot).c_str());
            EXPECT_TRUE(source.CopyTo(destination, c.flags));
            EXPECT_EQ(Names(At(destinationRoot)), c.names);
            EXPECT_EQ(Contents(At(destinationRoot + "/a")), c.a);
            EXPECT_EQ(Contents(At(destinationRoot + "/sub/deeper/c")), Pattern(70000));
            ExpectTree("src");
            ASSERT_TRUE(destination.Delete(true));
        }
    }
}
} // namespace

namespace
{
TEST_F(FileMoveCopyTest, TreesAndFilesMoveBetweenTheMemoryFileSystemAndTheDisk)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(GetFileSystem()->Mount(&memory));

    MakeTree("src");
    {
        FileEntry source(At("src").c_str());
        FileEntry destination("mem:/tree");
        EXPECT_TRUE(source.MoveTo(destination, 0));
    }
    EXPECT_FALSE(Exists(At("src")));
    EXPECT_EQ(ReadThrough("mem:/tree/a"), "1");
    EXPECT_EQ(ReadThrough("mem:/tree/sub/deeper/c"), Pattern(70000));
    EXPECT_TRUE(FileEntry("mem:/tree/empty").IsExistingDirectory());

    {
        FileEntry source("mem:/tree");
        FileEntry destination(At("back").c_str());
        EXPECT_TRUE(source.MoveTo(destination, 0));
    }
    ExpectTree("back");
    EXPECT_FALSE(FileEntry("mem:/tree").Exists());
    EXPECT_FALSE(FileEntry("mem:/tree.tmp").Exists());

    // A file replaces one on the disk, and no backup stays.
    ASSERT_TRUE(WriteThrough("mem:/big", Pattern(150000)));
    ASSERT_TRUE(m_Scratch.MakeFile("big", "old"));
    {
        FileEntry source("mem:/big");
        FileEntry destination(At("big").c_str());
        EXPECT_TRUE(source.MoveTo(destination, kMoveKeepBackup));
    }
    EXPECT_EQ(Contents(At("big")), Pattern(150000));
    EXPECT_FALSE(Exists(At("big.bak")));
    EXPECT_FALSE(FileEntry("mem:/big").Exists());
    GetFileSystem()->Unmount(&memory);
}
} // namespace
