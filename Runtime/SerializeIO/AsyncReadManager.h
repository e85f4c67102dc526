#pragma once
// The process-wide reader of file byte ranges: one background thread reads queued commands in
// request order, and synchronous reads in the caller's thread share its cache of open files. A
// client owns each command, keeps it alive until it is no longer in progress and may then reuse it.
// The player creates the manager during engine start-up and destroys it at the end of shutdown.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"

enum AsyncReadStatus : std::int32_t
{
    kAsyncReadCompleted = 0,  // exactly size bytes were read
    kAsyncReadInProgress = 1, // queued or being read
    kAsyncReadFailed = 2,     // the file did not open, the read came up short, or it was cancelled
    kAsyncReadIdle = 3,       // never requested
};

struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    core::string fileName;
    void* buffer = nullptr;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // Read without a lock by clients testing whether the command is done; the completing store
    // publishes the buffer's bytes.
    std::atomic<std::int32_t> status{kAsyncReadIdle};
    // Non-zero when the reader thread takes the command: it fails without touching the file.
    std::atomic<std::int32_t> cancelled{0};
    void* userData = nullptr;
    // Guarded by the manager's queue mutex: a thread is blocked on the semaphore.
    bool waiting = false;
    Semaphore semaphore;
};

// Up to kSlotCount files open for reading, replaced least recently used first. Not locked: the
// manager's file mutex guards it.
class OpenFileCache
{
public:
    static constexpr int kSlotCount = 10;

    explicit OpenFileCache(MemLabelIdentifier label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file for path (case-sensitive), opening it in the least recently used slot when it
    // is not cached. Null, with an error logged, when it cannot be opened.
    File* Get(const core::string& path);
    void Close(const core::string& path);
    void CloseAll();

    // For inspection: the path held by a slot (empty when free).
    const core::string& GetSlotPath(int slot) const { return m_Paths[slot]; }

private:
    MemLabelIdentifier m_Label;
    File m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    std::uint32_t m_LastUse[kSlotCount];
    std::uint32_t m_UseCounter;
};

class AsyncReadManager
{
public:
    explicit AsyncReadManager(MemLabelIdentifier label);
    // Reads every command requested before shutdown began, then stops the thread; a command
    // requested later fails.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command for the reader thread.
    void Request(AsyncReadCommand& command);
    // Blocks until the command is no longer in progress.
    void WaitForCompletion(AsyncReadCommand& command);
    // Reads in the calling thread; only for commands that are not queued.
    void SyncRead(AsyncReadCommand& command);
    // Closes the cached file opened with exactly this path, if any.
    void CloseCachedFile(const core::string& path);
    void CloseAllCachedFiles();

    // For inspection: the path held by a slot of the open-file cache.
    core::string GetCachedFilePath(int slot);

private:
    static void* AsyncReadThreadEntry(void* userData);
    void ReaderLoop();
    // Takes the queued commands and reads them; the last pass also stops further queueing.
    void ProcessQueue(bool lastPass);
    void ReadWithFileCache(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, AsyncReadStatus status);

    MemLabelIdentifier m_Label;
    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_QueueMutex;
    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    OpenFileCache m_OpenFiles;
    Mutex m_FileMutex;
    // Guarded by m_QueueMutex: the thread is running and has not taken its last pass.
    bool m_Accepting;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// The manager, or null before creation and after destruction.
AsyncReadManager* GetAsyncReadManager();

// The operations on the process-wide manager. Without one, requests and synchronous reads fail
// the command with an error logged, and the close operations do nothing.
void Request(AsyncReadCommand& command);
void WaitForCompletion(AsyncReadCommand& command);
void SyncRead(AsyncReadCommand& command);
void CloseCachedFile(const core::string& path);
void CloseAllCachedFiles();
