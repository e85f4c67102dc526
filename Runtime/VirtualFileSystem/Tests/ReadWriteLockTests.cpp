#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestFixture.h"

namespace
{
template <class Condition>
void WaitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(ReadWriteLockTest, ReadersShareAndUncontendedUseLeavesTheStateEmpty)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetActiveReaders(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    lock.WriteLock();
    EXPECT_EQ(lock.GetWriters(), 1u);
    EXPECT_EQ(lock.GetActiveReaders(), 0u);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetWriters(), 0u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
}

TEST(ReadWriteLockTest, WriterWaitsForReadersAndLaterReadersQueueBehindIt)
{
    ReadWriteLock lock;
    std::mutex eventsMutex;
    std::vector<std::string> events;
    auto record = [&](const char* event)
    {
        std::lock_guard<std::mutex> guard(eventsMutex);
        events.push_back(event);
    };
    std::atomic<bool> writerIn{false};
    std::atomic<bool> releaseWriter{false};
    std::atomic<bool> lateReaderIn{false};

    lock.ReadLock();
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            record("writer in");
            writerIn = true;
            WaitUntil([&] { return releaseWriter.load(); });
            record("writer out");
            lock.WriteUnlock();
        });
    WaitUntil([&] { return lock.GetWriters() == 1; });

    std::thread lateReader(
        [&]
        {
            lock.ReadLock();
            record("late reader in");
            lateReaderIn = true;
            lock.ReadUnlock();
        });
    // The late reader queues although only a reader holds the lock: a writer is waiting.
    WaitUntil([&] { return lock.GetWaitingReaders() == 1; });
    EXPECT_FALSE(writerIn.load());
    EXPECT_EQ(lock.GetActiveReaders(), 1u);

    record("first reader out");
    lock.ReadUnlock();
    WaitUntil([&] { return writerIn.load(); });
    EXPECT_FALSE(lateReaderIn.load());
    releaseWriter = true;
    writer.join();
    lateReader.join();

    EXPECT_EQ(events,
              (std::vector<std::string>{"first reader out", "writer in", "writer out", "late reader in"}));
    EXPECT_EQ(lock.GetActiveReaders(), 0u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
    EXPECT_EQ(lock.GetWriters(), 0u);
}

TEST(ReadWriteLockTest, SecondWriterWaitsForTheFirstToUnlock)
{
    ReadWriteLock lock;
    std::atomic<bool> secondIn{false};
    lock.WriteLock();
    std::thread second(
        [&]
        {
            lock.WriteLock();
            secondIn = true;
            lock.WriteUnlock();
        });
    WaitUntil([&] { return lock.GetWriters() == 2; });
    EXPECT_FALSE(secondIn.load());
    lock.WriteUnlock();
    second.join();
    EXPECT_TRUE(secondIn.load());
    EXPECT_EQ(lock.GetWriters(), 0u);
}

TEST(ReadWriteLockTest, ReadersQueuedBehindAWriterAreReleasedTogetherBeforeTheNextWriter)
{
    ReadWriteLock lock;
    std::atomic<int> writersIn{0};
    std::atomic<int> releasedWriters{0};
    std::atomic<int> readersIn{0};
    std::atomic<bool> releaseReaders{false};
    auto writer = [&]
    {
        lock.WriteLock();
        const int order = writersIn.fetch_add(1);
        WaitUntil([&] { return releasedWriters.load() > order; });
        lock.WriteUnlock();
    };
    auto reader = [&]
    {
        lock.ReadLock();
        readersIn.fetch_add(1);
        WaitUntil([&] { return releaseReaders.load(); });
        lock.ReadUnlock();
    };

    lock.ReadLock();
    std::vector<std::thread> threads;
    threads.emplace_back(writer);
    WaitUntil([&] { return lock.GetWriters() == 1; });
    threads.emplace_back(reader);
    threads.emplace_back(reader);
    WaitUntil([&] { return lock.GetWaitingReaders() == 2; });
    threads.emplace_back(writer);
    WaitUntil([&] { return lock.GetWriters() == 2; });

    // The last reader out lets one writer in; the queued readers keep waiting.
    lock.ReadUnlock();
    WaitUntil([&] { return writersIn.load() == 1; });
    EXPECT_EQ(readersIn.load(), 0);
    EXPECT_EQ(lock.GetWaitingReaders(), 2u);

    // Its release lets both queued readers in at once, ahead of the writer that waited longer.
    releasedWriters = 1;
    WaitUntil([&] { return readersIn.load() == 2 || writersIn.load() == 2; });
    EXPECT_EQ(readersIn.load(), 2);
    EXPECT_EQ(writersIn.load(), 1);
    EXPECT_EQ(lock.GetActiveReaders(), 2u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
    EXPECT_EQ(lock.GetWriters(), 1u);

    releaseReaders = true;
    WaitUntil([&] { return writersIn.load() == 2; });
    releasedWriters = 2;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lock.GetActiveReaders() + lock.GetWaitingReaders() + lock.GetWriters(), 0u);
}

TEST(ReadWriteLockTest, WritersAreExclusiveUnderContention)
{
    ReadWriteLock lock;
    // Plain integers: a broken lock shows as a torn pair here and as a data race under TSan.
    int first = 0;
    int second = 0;
    std::atomic<int> activeWriters{0};
    std::atomic<int> activeReaders{0};
    std::atomic<bool> violated{false};
    constexpr int kIterations = 3000;

    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    ReadWriteLock::AutoWriteLock guard(lock);
                    if (activeWriters.fetch_add(1) != 0 || activeReaders.load() != 0)
                        violated = true;
                    ++first;
                    ++second;
                    activeWriters.fetch_sub(1);
                }
            });
    }
    for (int r = 0; r < 4; ++r)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    ReadWriteLock::AutoReadLock guard(lock);
                    activeReaders.fetch_add(1);
                    if (activeWriters.load() != 0 || first != second)
                        violated = true;
                    activeReaders.fetch_sub(1);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(violated.load());
    EXPECT_EQ(first, 2 * kIterations);
    EXPECT_EQ(second, 2 * kIterations);
    EXPECT_EQ(lock.GetActiveReaders() + lock.GetWaitingReaders() + lock.GetWriters(), 0u);
}

using FileSystemConcurrencyTest = FileSystemFixture;

TEST_F(FileSystemConcurrencyTest, LookupsDuringMountsSeeOnlyMountedHandlers)
{
    RecordingHandler base("arc:/");
    RecordingHandler shadow("arc:/");
    RecordingHandler other("zip:/");
    ASSERT_TRUE(m_FileSystem->Mount(&base));
    constexpr int kIterations = 1500;
    std::atomic<bool> wrongHandler{false};
    std::atomic<bool> mountFailed{false};

    std::vector<std::thread> threads;
    threads.emplace_back(
        [&]
        {
            for (int i = 0; i < kIterations; ++i)
            {
                if (!m_FileSystem->Mount(&shadow) || !m_FileSystem->Unmount(&shadow))
                    mountFailed = true;
            }
        });
    threads.emplace_back(
        [&]
        {
            for (int i = 0; i < kIterations; ++i)
            {
                if (!m_FileSystem->Mount(&other) || !m_FileSystem->Unmount(&other))
                    mountFailed = true;
            }
        });
    for (int r = 0; r < 3; ++r)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    FileEntry entry("arc:/level");
                    if (entry.owner != &base && entry.owner != &shadow)
                        wrongHandler = true;
                    FileSystemHandler* handler = m_FileSystem->FindHandler("zip:/a");
                    if (handler != &other && handler != m_Local)
                        wrongHandler = true;
                    if (m_FileSystem->FindHandler("/disk/file") != m_Local)
                        wrongHandler = true;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(wrongHandler.load());
    EXPECT_FALSE(mountFailed.load());
    EXPECT_EQ(m_FileSystem->FindHandler("arc:/level"), &base);
    EXPECT_EQ(m_FileSystem->FindHandler("zip:/a"), m_Local);
    EXPECT_EQ(base.binds + shadow.binds, 3 * kIterations);
    EXPECT_EQ(base.binds, base.releases);
    EXPECT_EQ(shadow.binds, shadow.releases);
    ASSERT_TRUE(m_FileSystem->Unmount(&base));
}
} // namespace
