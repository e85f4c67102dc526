#pragma once
// Test handler: in-memory files under a path prefix that record every open and read (path, offset,
// reading thread) and can hold reads of one path until the test lets them go, so a test can keep
// the asynchronous reader thread busy while it queues more work. The test fills `files` before any
// read starts; the records are guarded, so any thread may read through the handler.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/Tests/RecordingFileSystemHandler.h"

class GatedFileHandler : public RecordingHandler
{
public:
    struct ReadRecord
    {
        std::string path;
        std::uint64_t offset;
        std::uint64_t size;
        std::thread::id thread;
    };

    explicit GatedFileHandler(std::string prefix) : RecordingHandler(std::move(prefix)) {}

    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override
    {
        {
            std::lock_guard<std::mutex> lock(m_RecordMutex);
            ++m_Opens[entry.path];
        }
        return RecordingHandler::Open(entry, mode, flags);
    }

    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override
    {
        std::unique_lock<std::mutex> lock(m_RecordMutex);
        m_Reads.push_back(ReadRecord{entry.path, offset, size, std::this_thread::get_id()});
        if (m_HeldReads > 0 && m_HeldPath == entry.path &&
            (m_HeldOffset == kAnyOffset || m_HeldOffset == offset))
        {
            --m_HeldReads;
            ++m_EnteredHolds;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Released; });
            m_Released = false;
        }
        lock.unlock();
        return RecordingHandler::ReadAt(entry, offset, size, buffer, bytesRead);
    }

    static constexpr std::uint64_t kAnyOffset = ~std::uint64_t(0);

    // The next `count` reads of path (at offset, unless any) stop inside the handler until Release.
    void Hold(const std::string& path, int count = 1, std::uint64_t offset = kAnyOffset)
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        m_HeldPath = path;
        m_HeldReads = count;
        m_HeldOffset = offset;
    }
    // Returns once `count` held reads in total have stopped inside the handler.
    void WaitUntilHeld(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_RecordMutex);
        m_Changed.wait(lock, [&] { return m_EnteredHolds >= count; });
    }
    // Lets the held read go on.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        m_Released = true;
        m_Changed.notify_all();
    }

    std::vector<ReadRecord> Reads() const
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        return m_Reads;
    }
    std::vector<std::string> ReadPaths() const
    {
        std::vector<std::string> paths;
        for (const ReadRecord& record : Reads())
            paths.push_back(record.path);
        return paths;
    }
    int OpenCount(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        auto it = m_Opens.find(path);
        return it != m_Opens.end() ? it->second : 0;
    }

private:
    mutable std::mutex m_RecordMutex;
    std::condition_variable m_Changed;
    std::vector<ReadRecord> m_Reads;
    std::map<std::string, int> m_Opens;
    std::string m_HeldPath;
    int m_HeldReads = 0;
    std::uint64_t m_HeldOffset = kAnyOffset;
    int m_EnteredHolds = 0;
    bool m_Released = false;
};
