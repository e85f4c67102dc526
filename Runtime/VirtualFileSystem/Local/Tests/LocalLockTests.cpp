#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Local/Tests/LocalHandlerFixture.h"

namespace
{
// A child process that holds a flock on a file until it is let go. The child runs only system
// calls between fork and _exit.
class LockHolder
{
public:
    LockHolder(const std::string& path, int operation)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0)
        {
            close(ready[0]);
            close(release[1]);
            const int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0644);
            const char status = descriptor >= 0 && flock(descriptor, operation | LOCK_NB) == 0 ? 'L' : 'F';
            if (write(ready[1], &status, 1) != 1)
                _exit(2);
            char ignored;
            if (read(release[0], &ignored, 1) < 0)
                _exit(3);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_Release = release[1];
        char status = 0;
        m_Locked = read(ready[0], &status, 1) == 1 && status == 'L';
        close(ready[0]);
    }

    ~LockHolder() { Release(); }

    bool IsLocked() const { return m_Locked; }

    void Release()
    {
        if (m_Child <= 0)
            return;
        close(m_Release);
        int status = 0;
        waitpid(m_Child, &status, 0);
        m_Child = -1;
    }

private:
    pid_t m_Child = -1;
    int m_Release = -1;
    bool m_Locked = false;
};

// Whether another process can take the lock on the file right now (0 yes, 1 no).
int ProbeFromChild(const std::string& path, int operation)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int descriptor = open(path.c_str(), O_RDONLY);
        _exit(descriptor >= 0 && flock(descriptor, operation | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using LocalLock = LocalHandlerFixture;

TEST_F(LocalLock, LockHeldByAnotherProcessIsRefusedAndLeavesTheEntryClosed)
{
    const std::string path = PathOf("locked.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "data"));
    LockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.IsLocked());

    FileEntry entry(path.c_str());
    EXPECT_TRUE(entry.IsLocked());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_EQ(entry.nativeHandle, nullptr);
    EXPECT_FALSE(entry.Lock(kFileLockShared, nullptr));
    EXPECT_FALSE(entry.Lock(kFileUnlock, nullptr));

    FileEntry folder(m_Folder.Path().c_str());
    EXPECT_TRUE(folder.IsLocked());

    holder.Release();
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(folder.IsLocked());
    EXPECT_TRUE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_NE(entry.nativeHandle, nullptr);
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "data");
    EXPECT_TRUE(entry.Lock(kFileUnlock, nullptr));
    EXPECT_EQ(entry.nativeHandle, nullptr);
}

TEST_F(LocalLock, OurLocksAreSeenByOtherProcesses)
{
    const std::string path = PathOf("ours.bin");
    FileEntry entry(path.c_str());
    // Locking opens read-write, which creates the missing file.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_TRUE(TemporaryFolder::Exists(path));
    EXPECT_EQ(ProbeFromChild(path, LOCK_SH), 1);
    EXPECT_TRUE(entry.Lock(kFileUnlock, nullptr));
    EXPECT_EQ(ProbeFromChild(path, LOCK_EX), 0);

    ASSERT_TRUE(entry.Lock(kFileLockShared, nullptr));
    EXPECT_EQ(ProbeFromChild(path, LOCK_SH), 0);
    EXPECT_EQ(ProbeFromChild(path, LOCK_EX), 1);
    EXPECT_TRUE(entry.Lock(kFileUnlock, nullptr));
}

TEST_F(LocalLock, SharedLocksOfAnotherProcessAdmitSharedButNotExclusive)
{
    const std::string path = PathOf("shared.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "s"));
    LockHolder holder(path, LOCK_SH);
    ASSERT_TRUE(holder.IsLocked());
    FileEntry entry(path.c_str());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_TRUE(entry.Lock(kFileLockShared, nullptr));
    EXPECT_TRUE(entry.Lock(kFileUnlock, nullptr));
}

TEST_F(LocalLock, ARefusedLockKeepsAStreamTheCallerOpened)
{
    const std::string path = PathOf("open.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "abcdef"));
    LockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.IsLocked());

    FileEntry entry(path.c_str());
    ASSERT_TRUE(m_Handler->Open(entry, kFileRead, 0));
    void* stream = entry.nativeHandle;
    EXPECT_FALSE(m_Handler->Lock(entry, kFileLockExclusive));
    EXPECT_EQ(entry.nativeHandle, stream);
    char buffer[6];
    std::uint64_t got = 0;
    EXPECT_TRUE(m_Handler->Read(entry, 6, buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "abcdef");
    EXPECT_TRUE(m_Handler->Close(entry));
}

TEST_F(LocalLock, LockHandsTheStreamToAnAccessorThatDoesNotReleaseIt)
{
    const std::string path = PathOf("accessor.bin");
    FileEntry entry(path.c_str());
    {
        FileAccessor accessor;
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
        std::uint64_t written = 0;
        EXPECT_TRUE(accessor.Write(3, "abc", &written));
        EXPECT_TRUE(accessor.GetEntry().nativeHandle != nullptr);
        // Taking the lock from the accessor's copy releases it.
        EXPECT_TRUE(m_Handler->Lock(accessor.GetEntry(), kFileUnlock));
    }
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "abc");
    EXPECT_EQ(ProbeFromChild(path, LOCK_EX), 0);
}

TEST_F(LocalLock, IsLockedLooksIntoSubfoldersAndIgnoresMissingPaths)
{
    ASSERT_EQ(mkdir(PathOf("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(PathOf("a/b").c_str(), 0755), 0);
    const std::string path = PathOf("a/b/deep.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "deep"));
    ASSERT_TRUE(TemporaryFolder::WriteFile(PathOf("a/free.bin"), "free"));

    FileEntry top(PathOf("a").c_str());
    EXPECT_FALSE(top.IsLocked());
    LockHolder holder(path, LOCK_SH);
    ASSERT_TRUE(holder.IsLocked());
    EXPECT_TRUE(top.IsLocked());
    FileEntry free(PathOf("a/free.bin").c_str());
    EXPECT_FALSE(free.IsLocked());

    FileEntry missing(PathOf("missing").c_str());
    EXPECT_FALSE(missing.IsLocked());
    EXPECT_FALSE(TemporaryFolder::Exists(PathOf("missing")));
}
} // namespace
