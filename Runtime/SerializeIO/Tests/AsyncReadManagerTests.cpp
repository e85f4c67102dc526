#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/SerializeIO/Tests/AsyncReadTestFixture.h"

namespace
{
int CountMessages(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message == text ? 1 : 0;
    return count;
}

std::string OpenFailure(const std::string& path)
{
    return "Could not open file " + path + " for read";
}
} // namespace

using AsyncReadManagerTest = AsyncReadFixture;

TEST_F(AsyncReadManagerTest, RequestedReadsAreMadeOnTheReaderThread)
{
    const std::string bytes = CountingBytes(1000);
    m_Gate->files["gate:/data"] = bytes;
    const std::string diskPath = WriteDiskFile("disk.bin", bytes);

    std::vector<char> fromGate(200), fromDisk(300);
    AsyncReadCommand gateRead, diskRead;
    Prepare(gateRead, "gate:/data", fromGate.data(), fromGate.size(), 100);
    Prepare(diskRead, diskPath, fromDisk.data(), fromDisk.size(), 700);
    Request(gateRead);
    Request(diskRead);
    WaitForCompletion(gateRead);
    WaitForCompletion(diskRead);

    EXPECT_EQ(gateRead.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(diskRead.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(std::string(fromGate.data(), fromGate.size()), bytes.substr(100, 200));
    EXPECT_EQ(std::string(fromDisk.data(), fromDisk.size()), bytes.substr(700, 300));
    const std::vector<GatedFileHandler::ReadRecord> reads = m_Gate->Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].thread, std::this_thread::get_id());
}

// Outcomes of one read of a 1,000-byte disk file, both queued and synchronous.
TEST_F(AsyncReadManagerTest, ReadOutcomesOfQueuedAndSynchronousReads)
{
    struct Case
    {
        const char* name;
        bool fileExists;
        std::uint64_t offset;
        std::uint64_t size;
        AsyncReadStatus expected;
        size_t bytesDelivered;
    };
    const Case cases[] = {
        {"whole file", true, 0, 1000, kAsyncReadCompleted, 1000},
        {"inner range", true, 123, 456, kAsyncReadCompleted, 456},
        {"100 bytes 40 before the end", true, 960, 100, kAsyncReadFailed, 40},
        {"offset past the end", true, 1200, 10, kAsyncReadFailed, 0},
        {"nothing to read", true, 500, 0, kAsyncReadCompleted, 0},
        {"missing file", false, 0, 10, kAsyncReadFailed, 0},
    };
    const std::string bytes = CountingBytes(1000);
    const std::string present = WriteDiskFile("present.bin", bytes);
    const std::string missing = m_Folder / "missing.bin";

    for (const Case& c : cases)
    {
        for (const bool synchronous : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (synchronous ? " (synchronous)" : " (queued)"));
            const std::string path = c.fileExists ? present : missing;
            std::vector<char> buffer(c.size + 16, '\x5a');
            AsyncReadCommand command;
            Prepare(command, path, buffer.data(), c.size, c.offset);
            LogCapture log;
            if (synchronous)
            {
                SyncRead(command);
            }
            else
            {
                Request(command);
                WaitForCompletion(command);
            }

            EXPECT_EQ(command.status.load(), c.expected);
            if (c.bytesDelivered > 0)
            {
                EXPECT_EQ(std::string(buffer.data(), c.bytesDelivered),
                          bytes.substr(c.offset, c.bytesDelivered));
            }
            // What was not read is left as it was.
            EXPECT_EQ(std::string(buffer.data() + c.bytesDelivered, buffer.size() - c.bytesDelivered),
                      std::string(buffer.size() - c.bytesDelivered, '\x5a'));
            EXPECT_EQ(CountMessages(log, OpenFailure(path)), c.fileExists ? 0 : 1);
        }
    }
}

TEST_F(AsyncReadManagerTest, WaitReturnsAtOnceForCommandsNotInProgress)
{
    m_Gate->files["gate:/data"] = "abc";
    char buffer[8] = {};
    AsyncReadCommand idle, completed, failed;
    Prepare(completed, "gate:/data", buffer, 3, 0);
    Prepare(failed, "gate:/nothing", buffer, 3, 0);
    SyncRead(completed);
    SyncRead(failed);

    const struct
    {
        AsyncReadCommand* command;
        AsyncReadStatus status;
    } cases[] = {{&idle, kAsyncReadIdle}, {&completed, kAsyncReadCompleted}, {&failed, kAsyncReadFailed}};
    for (const auto& c : cases)
    {
        WaitForCompletion(*c.command);
        EXPECT_EQ(c.command->status.load(), c.status);
        EXPECT_FALSE(c.command->waiting);
    }
}

TEST_F(AsyncReadManagerTest, WaiterOnAFailingCommandWakes)
{
    m_Gate->files["gate:/hold"] = "h";
    char holdByte = 0;
    char buffer[4] = {};
    AsyncReadCommand hold, missing;
    Prepare(hold, "gate:/hold", &holdByte, 1, 0);
    Prepare(missing, "gate:/missing", buffer, sizeof(buffer), 0);
    LogCapture log;

    m_Gate->Hold("gate:/hold");
    Request(hold);
    m_Gate->WaitUntilHeld();
    Request(missing);
    EXPECT_EQ(missing.status.load(), kAsyncReadInProgress);
    std::thread releaser(
        [this]
        {
            // Give the main thread time to block; the outcome is the same if it has not yet.
            Thread::Sleep(0.02);
            m_Gate->Release();
        });
    WaitForCompletion(missing);
    releaser.join();

    EXPECT_EQ(missing.status.load(), kAsyncReadFailed);
    EXPECT_FALSE(missing.waiting);
    EXPECT_EQ(CountMessages(log, OpenFailure("gate:/missing")), 1);
    WaitForCompletion(hold);
    EXPECT_EQ(hold.status.load(), kAsyncReadCompleted);
}

TEST_F(AsyncReadManagerTest, CancelledCommandFailsWithoutTouchingTheFile)
{
    m_Gate->files["gate:/hold"] = "h";
    m_Gate->files["gate:/cancelled"] = "cancelled";
    m_Gate->files["gate:/data"] = "data";
    char holdByte = 0;
    char cancelledBuffer[9] = {};
    char dataBuffer[4] = {};
    AsyncReadCommand hold, cancelled, data;
    Prepare(hold, "gate:/hold", &holdByte, 1, 0);
    Prepare(cancelled, "gate:/cancelled", cancelledBuffer, sizeof(cancelledBuffer), 0);
    Prepare(data, "gate:/data", dataBuffer, sizeof(dataBuffer), 0);

    m_Gate->Hold("gate:/hold");
    Request(hold);
    m_Gate->WaitUntilHeld();
    Request(cancelled);
    Request(data);
    // Cancelled while it waits in the queue.
    cancelled.cancelled = 1;
    m_Gate->Release();
    WaitForCompletion(cancelled);
    WaitForCompletion(data);

    EXPECT_EQ(cancelled.status.load(), kAsyncReadFailed);
    EXPECT_EQ(std::string(cancelledBuffer, sizeof(cancelledBuffer)),
              std::string(sizeof(cancelledBuffer), '\0'));
    EXPECT_EQ(m_Gate->OpenCount("gate:/cancelled"), 0);
    EXPECT_EQ(data.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(std::string(dataBuffer, sizeof(dataBuffer)), "data");
    EXPECT_EQ(m_Gate->ReadPaths(), (std::vector<std::string>{"gate:/hold", "gate:/data"}));
}

TEST_F(AsyncReadManagerTest, RequestsFromSeveralThreadsAreReadInQueueOrder)
{
    constexpr int kThreads = 4;
    m_Gate->files["gate:/hold"] = "h";
    std::vector<std::string> paths;
    for (int i = 0; i < kThreads; ++i)
    {
        paths.push_back("gate:/file" + std::to_string(i));
        m_Gate->files[paths.back()] = "x";
    }
    char holdByte = 0;
    char buffers[kThreads] = {};
    AsyncReadCommand hold;
    AsyncReadCommand commands[kThreads];
    Prepare(hold, "gate:/hold", &holdByte, 1, 0);

    m_Gate->Hold("gate:/hold");
    Request(hold);
    m_Gate->WaitUntilHeld();
    // Each thread's request enters the queue after the previous thread's.
    for (int i = kThreads - 1; i >= 0; --i)
    {
        Prepare(commands[i], paths[i], &buffers[i], 1, 0);
        std::thread([&commands, i] { Request(commands[i]); }).join();
    }
    m_Gate->Release();
    for (AsyncReadCommand& command : commands)
    {
        WaitForCompletion(command);
        EXPECT_EQ(command.status.load(), kAsyncReadCompleted);
    }

    std::vector<std::string> expected{"gate:/hold"};
    for (int i = kThreads - 1; i >= 0; --i)
        expected.push_back(paths[i]);
    EXPECT_EQ(m_Gate->ReadPaths(), expected);
}

TEST_F(AsyncReadManagerTest, EleventhFileEvictsTheLeastRecentlyUsed)
{
    AsyncReadManager* manager = GetAsyncReadManager();
    char byte = 0;
    auto readFile = [&](int i)
    {
        const std::string path = "gate:/f" + std::to_string(i);
        m_Gate->files[path] = "x";
        AsyncReadCommand command;
        Prepare(command, path, &byte, 1, 0);
        manager->SyncRead(command);
        return command.status.load();
    };
    auto slotPath = [&](int slot) { return std::string(manager->GetCachedFilePath(slot).c_str()); };

    for (int i = 0; i < OpenFileCache::kSlotCount; ++i)
        ASSERT_EQ(readFile(i), kAsyncReadCompleted);
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        EXPECT_EQ(slotPath(slot), "gate:/f" + std::to_string(slot));

    // Looking f0 up again finds it open and makes f1 the least recently used.
    ASSERT_EQ(readFile(0), kAsyncReadCompleted);
    EXPECT_EQ(m_Gate->OpenCount("gate:/f0"), 1);
    ASSERT_EQ(readFile(10), kAsyncReadCompleted);
    EXPECT_EQ(slotPath(0), "gate:/f0");
    EXPECT_EQ(slotPath(1), "gate:/f10");

    // The evicted file is opened again when it is next read, in place of f2.
    ASSERT_EQ(readFile(1), kAsyncReadCompleted);
    EXPECT_EQ(m_Gate->OpenCount("gate:/f1"), 2);
    EXPECT_EQ(slotPath(2), "gate:/f1");

    // A failed open gives up the slot it took (f3's), and the next new file fills it.
    LogCapture log;
    AsyncReadCommand missing;
    Prepare(missing, "gate:/missing", &byte, 1, 0);
    manager->SyncRead(missing);
    EXPECT_EQ(missing.status.load(), kAsyncReadFailed);
    EXPECT_EQ(slotPath(3), "");
    ASSERT_EQ(readFile(11), kAsyncReadCompleted);
    EXPECT_EQ(slotPath(3), "gate:/f11");
    EXPECT_EQ(CountMessages(log, OpenFailure("gate:/missing")), 1);
}

TEST_F(AsyncReadManagerTest, ClosingCachedFilesReleasesTheirSlots)
{
    AsyncReadManager* manager = GetAsyncReadManager();
    m_Gate->files["gate:/a"] = "a";
    m_Gate->files["gate:/b"] = "b";
    char byte = 0;
    AsyncReadCommand command;
    for (const char* path : {"gate:/a", "gate:/b"})
    {
        Prepare(command, path, &byte, 1, 0);
        SyncRead(command);
        ASSERT_EQ(command.status.load(), kAsyncReadCompleted);
    }

    CloseCachedFile("gate:/a");
    CloseCachedFile("gate:/not-cached");
    EXPECT_EQ(std::string(manager->GetCachedFilePath(0).c_str()), "");
    EXPECT_EQ(std::string(manager->GetCachedFilePath(1).c_str()), "gate:/b");
    EXPECT_EQ(m_Gate->closesWithHandle, 1);

    Prepare(command, "gate:/a", &byte, 1, 0);
    SyncRead(command);
    EXPECT_EQ(m_Gate->OpenCount("gate:/a"), 2);

    CloseAllCachedFiles();
    EXPECT_EQ(m_Gate->closesWithHandle, 3);
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        EXPECT_EQ(std::string(manager->GetCachedFilePath(slot).c_str()), "");
}

TEST_F(AsyncReadManagerTest, ShutdownReadsCommandsStillQueued)
{
    const std::string bytes = CountingBytes(64);
    m_Gate->files["gate:/hold"] = "h";
    m_Gate->files["gate:/data"] = bytes;
    char holdByte = 0;
    char first[16] = {}, second[16] = {};
    AsyncReadCommand hold, firstRead, secondRead;
    Prepare(hold, "gate:/hold", &holdByte, 1, 0);
    Prepare(firstRead, "gate:/data", first, sizeof(first), 0);
    Prepare(secondRead, "gate:/data", second, sizeof(second), 48);

    m_Gate->Hold("gate:/hold");
    Request(hold);
    m_Gate->WaitUntilHeld();
    Request(firstRead);
    Request(secondRead);
    std::thread destroyer([] { DestroyAsyncReadManager(); });
    m_Gate->Release();
    destroyer.join();

    EXPECT_EQ(GetAsyncReadManager(), nullptr);
    EXPECT_EQ(hold.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(firstRead.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(secondRead.status.load(), kAsyncReadCompleted);
    EXPECT_EQ(std::string(first, sizeof(first)), bytes.substr(0, 16));
    EXPECT_EQ(std::string(second, sizeof(second)), bytes.substr(48, 16));
}

TEST_F(AsyncReadManagerTest, ReadsWithoutAManagerFail)
{
    DestroyAsyncReadManager();
    ASSERT_EQ(GetAsyncReadManager(), nullptr);
    m_Gate->files["gate:/data"] = "data";
    char buffer[4] = {};
    AsyncReadCommand queued, synchronous;
    Prepare(queued, "gate:/data", buffer, sizeof(buffer), 0);
    Prepare(synchronous, "gate:/data", buffer, sizeof(buffer), 0);
    LogCapture log;

    Request(queued);
    WaitForCompletion(queued);
    SyncRead(synchronous);
    CloseCachedFile("gate:/data");
    CloseAllCachedFiles();

    EXPECT_EQ(queued.status.load(), kAsyncReadFailed);
    EXPECT_EQ(synchronous.status.load(), kAsyncReadFailed);
    EXPECT_EQ(m_Gate->OpenCount("gate:/data"), 0);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_NE(entry.message.find("gate:/data"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.mode, kLogModeError);
    }
}

TEST_F(AsyncReadManagerTest, CreatingASecondManagerKeepsTheFirst)
{
    AsyncReadManager* first = GetAsyncReadManager();
    LogCapture log;
    CreateAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManager(), first);
    EXPECT_EQ(log.Entries().size(), 1u);
}
