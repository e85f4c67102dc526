#include <gtest/gtest.h>

#include <sys/wait.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TemporaryFiles.h"
#include "Runtime/Utilities/Tests/FileTestSupport.h"

namespace
{
using TemporaryFilesTest = LocalFileTest;

// The text of path after prefix, or "<no prefix>".
std::string After(const core::string& path, const std::string& prefix)
{
    const std::string text(path.c_str());
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : "<no prefix>";
}

TEST_F(TemporaryFilesTest, CacheFoldersAreNamedByThePrefixAndAGUID)
{
    ASSERT_TRUE(MakeFolder("cache"));
    const core::string inside =
        CreateTemporaryCacheDirectory(core::string(Path("cache/").c_str(), kMemFile), 100);
    EXPECT_TRUE(IsGUIDText(After(inside, Path("cache/"))));
    EXPECT_TRUE(PathIsDirectoryCreated(inside));
    EXPECT_EQ(inside.get_memory_label(), kMemFile);

    // Without a trailing '/' the digits extend the last name: a sibling, not a child.
    const core::string beside = CreateTemporaryCacheDirectory(At("cache/bundle"), 100);
    EXPECT_TRUE(IsGUIDText(After(beside, Path("cache/bundle"))));
    EXPECT_TRUE(PathIsDirectoryCreated(beside));
    EXPECT_EQ(Names("cache").size(), 2u);
    EXPECT_NE(inside, beside);
}

TEST_F(TemporaryFilesTest, CacheFolderAttemptsAreBoundedAndEachFailureWarns)
{
    LogCapture capture;
    EXPECT_TRUE(CreateTemporaryCacheDirectory(At("missing/"), 0).empty());
    EXPECT_TRUE(capture.Entries().empty());

    const core::string result = CreateTemporaryCacheDirectory(At("missing/"), 100);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(result.get_memory_label(), kMemString);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 100u);
    const std::string start = "Failed to create temporary cache directory '" + Path("missing/");
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_EQ(entry.mode, kLogModeWarning);
        EXPECT_EQ(entry.message.compare(0, start.size(), start), 0) << entry.message;
    }
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(TemporaryFilesTest, ACacheFolderNameThatExistsCostsAnAttempt)
{
    MountMemory();
    m_Memory.everythingExists = true;
    LogCapture capture;
    EXPECT_TRUE(CreateTemporaryCacheDirectory(core::string("mem:/tmp/"), 3).empty());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mode, kLogModeWarning);
    EXPECT_EQ(entries[0].message.rfind("Temporary cache directory 'mem:/tmp/", 0), 0u) << entries[0].message;
    EXPECT_NE(entries[0].message.find("' exists"), std::string::npos);
}

TEST_F(TemporaryFilesTest, UniqueNamesAreFreshGUIDNames)
{
    const core::string first = GetUniquePathWithPrefix(At("prefix-"));
    const core::string second = GetUniquePathWithPrefix(At("prefix-"));
    EXPECT_TRUE(IsGUIDText(After(first, Path("prefix-"))));
    EXPECT_NE(first, second);
    EXPECT_FALSE(Exists(After(first, m_Root + "/")));

    for (const std::string& folder : {m_Root, m_Root + "/"})
    {
        SCOPED_TRACE(folder);
        const core::string name = GetUniqueFileNameInFolder(core::string(folder.c_str()));
        EXPECT_TRUE(IsGUIDText(After(name, m_Root + "/")));
        EXPECT_EQ(name.get_memory_label(), kMemString);
    }
}

TEST_F(TemporaryFilesTest, UniqueNameSearchesEndWhenEveryNameIsTaken)
{
    MountMemory();
    m_Memory.everythingExists = true;
    LogCapture capture;
    EXPECT_TRUE(GetUniquePathWithPrefix(core::string("mem:/taken-")).empty());
    EXPECT_TRUE(GetUniqueFileNameInFolder(core::string("mem:/folder")).empty());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].message, "Could not find an unused file name starting with 'mem:/taken-'");
    EXPECT_FALSE(IsFolderWritable(core::string("mem:/folder")));
}

// Runs in a child with HOME in the scratch folder: the temporary path falls back to the user cache
// folder there. Gives 0 when it does.
int CheckTemporaryPathWithoutCurrentFolder(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    mkdir((home + "/.config").c_str(), 0755);
    ResetCurrentDirectory();
    const std::string cache = GetUserCacheFolderPath().c_str();
    if (cache.compare(0, home.size() + 1, home + "/") != 0)
        return 1;
    return IsGUIDText(After(GetUniqueTempPath(), cache + "/Temp/MoxelTempFile-")) ? 0 : 2;
}

TEST_F(TemporaryFilesTest, TheTemporaryPathLiesInAKnownFolder)
{
    SetCurrentDirectory(core::string(m_Root.c_str()));
    const core::string path = GetUniqueTempPath();
    EXPECT_TRUE(IsGUIDText(After(path, Path("Temp/MoxelTempFile-"))));
    EXPECT_FALSE(Exists("Temp"));

    // Without a current folder the name is never left relative to wherever the process runs.
    EXPECT_EXIT(std::_Exit(CheckTemporaryPathWithoutCurrentFolder(m_Root)), testing::ExitedWithCode(0), "");
}

TEST_F(TemporaryFilesTest, IsFolderWritableProbesAndLeavesNothingBehind)
{
    ASSERT_TRUE(MakeFolder("writable"));
    ASSERT_TRUE(MakeFile("writable/existing", "keep"));
    EXPECT_TRUE(IsFolderWritable(At("writable")));
    EXPECT_EQ(Names("writable"), std::vector<std::string>{"existing"});
    EXPECT_EQ(Contents("writable/existing"), "keep");

    EXPECT_FALSE(IsFolderWritable(At("missing")));
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(TemporaryFilesTest, AReadOnlyFolderIsNotWritable)
{
    ASSERT_TRUE(MakeFolder("readonly"));
    ASSERT_EQ(chmod(Path("readonly").c_str(), 0555), 0);
    // Permission bits do not bind the superuser, so the probe runs as an unprivileged user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(2);
            std::_Exit(IsFolderWritable(At("readonly")) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Names("readonly").empty());
}
} // namespace
