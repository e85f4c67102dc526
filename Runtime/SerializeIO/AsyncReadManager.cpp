#include "Runtime/SerializeIO/AsyncReadManager.h"

#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr size_t kInitialQueueRoom = 16;

std::atomic<AsyncReadManager*> s_AsyncReadManager{nullptr};

void ReportError(const core::string& message, int line)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, line, kLogModeError, 0, 0, 0);
}

// A command that cannot reach a running reader thread fails at once, so that no client waits on
// it forever.
void FailUnservedCommand(AsyncReadCommand& command, const char* reason, int line)
{
    ReportError(FormatString("Asynchronous read of %s failed: %s", command.fileName.c_str(), reason), line);
    command.status.store(kAsyncReadFailed, std::memory_order_release);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// OpenFileCache

OpenFileCache::OpenFileCache(MemLabelIdentifier label) : m_Label(label), m_UseCounter(0)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_LastUse[slot] = 0;
}

OpenFileCache::~OpenFileCache()
{
    CloseAll();
}

File* OpenFileCache::Get(const core::string& path)
{
    ++m_UseCounter;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // A free slot never matches, not even an empty path.
        if (m_Files[slot].IsOpen() && m_Paths[slot] == path)
        {
            m_LastUse[slot] = m_UseCounter;
            return &m_Files[slot];
        }
    }

    // Free slots carry stamp 0, so they are taken first, lowest index first.
    int victim = 0;
    for (int slot = 1; slot < kSlotCount; ++slot)
    {
        if (m_LastUse[slot] < m_LastUse[victim])
            victim = slot;
    }

    File& file = m_Files[victim];
    if (file.IsOpen())
        file.Close();
    if (!file.Open(path, kFileRead, 0))
    {
        ReportError(FormatString("Could not open file %s for read", path.c_str()), __LINE__);
        m_LastUse[victim] = 0;
        m_Paths[victim].clear();
        return nullptr;
    }
    m_LastUse[victim] = m_UseCounter;
    m_Paths[victim] = path;
    return &file;
}

void OpenFileCache::Close(const core::string& path)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
        {
            m_Files[slot].Close();
            m_Paths[slot].clear();
            m_LastUse[slot] = 0;
            return;
        }
    }
}

void OpenFileCache::CloseAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Files[slot].IsOpen())
            continue;
        m_Files[slot].Close();
        m_Paths[slot].clear();
        m_LastUse[slot] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// AsyncReadManager

AsyncReadManager::AsyncReadManager(MemLabelIdentifier label)
    : m_Label(label), m_Queue(label), m_OpenFiles(label), m_Accepting(false)
{
    m_Queue.reserve(kInitialQueueRoom);
    m_Thread.SetName("AsyncReadManager");
    // Until the thread runs, requests would never be served; they fail instead.
    Mutex::AutoLock lock(m_QueueMutex);
    m_Accepting = m_Thread.Run(&AsyncReadManager::AsyncReadThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    m_Thread.WaitForExit(false);
}

void* AsyncReadManager::AsyncReadThreadEntry(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->ReaderLoop();
    return nullptr;
}

void AsyncReadManager::ReaderLoop()
{
    while (!m_Thread.IsQuitSignaled())
    {
        // A failed wait is reported by the semaphore; the loop goes on as if it had been woken.
        m_WorkSemaphore.WaitForSignal();
        ProcessQueue(false);
    }
    // Commands queued while the previous pass was reading are still read before the thread ends.
    ProcessQueue(true);
}

void AsyncReadManager::ProcessQueue(bool lastPass)
{
    dynamic_array<AsyncReadCommand*> commands(m_Label);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        commands.swap(m_Queue);
        m_Queue.reserve(kInitialQueueRoom);
        if (lastPass)
            m_Accepting = false;
    }

    for (AsyncReadCommand* command : commands)
    {
        if (command->cancelled.load(std::memory_order_acquire) != 0)
        {
            Complete(*command, kAsyncReadFailed);
            continue;
        }
        AsyncReadStatus status;
        {
            Mutex::AutoLock lock(m_FileMutex);
            File* file = m_OpenFiles.Get(command->fileName);
            status = file != nullptr &&
                             file->Read(command->offset, command->buffer, command->size) == command->size
                         ? kAsyncReadCompleted
                         : kAsyncReadFailed;
        }
        Complete(*command, status);
    }
}

void AsyncReadManager::Complete(AsyncReadCommand& command, AsyncReadStatus status)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // Once the status is stored a client that is not waiting may free or reuse the command, so
    // nothing of it is read afterwards. A waiting client cannot return before this lock is released.
    const bool wake = command.waiting;
    command.status.store(status, std::memory_order_release);
    if (wake)
        command.semaphore.Signal();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (!m_Accepting)
        {
            FailUnservedCommand(command, "the reader thread is not running", __LINE__);
            return;
        }
        command.status.store(kAsyncReadInProgress, std::memory_order_release);
        if (!m_Queue.push_back(&command))
        {
            FailUnservedCommand(command, "no memory to queue it", __LINE__);
            return;
        }
    }
    m_WorkSemaphore.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    if (command.status.load(std::memory_order_acquire) != kAsyncReadInProgress)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (command.status.load(std::memory_order_acquire) != kAsyncReadInProgress)
            return;
        command.waiting = true;
    }
    // A failed wait is reported by the semaphore and counts as a completed one.
    command.semaphore.WaitForSignal();
    Mutex::AutoLock lock(m_QueueMutex);
    command.waiting = false;
}

void AsyncReadManager::SyncRead(AsyncReadCommand& command)
{
    Mutex::AutoLock lock(m_FileMutex);
    File* file = m_OpenFiles.Get(command.fileName);
    const bool complete =
        file != nullptr && file->Read(command.offset, command.buffer, command.size) == command.size;
    command.status.store(complete ? kAsyncReadCompleted : kAsyncReadFailed, std::memory_order_release);
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_FileMutex);
    m_OpenFiles.Close(path);
}

void AsyncReadManager::CloseAllCachedFiles()
{
    Mutex::AutoLock lock(m_FileMutex);
    m_OpenFiles.CloseAll();
}

core::string AsyncReadManager::GetCachedFilePath(int slot)
{
    Mutex::AutoLock lock(m_FileMutex);
    if (slot < 0 || slot >= OpenFileCache::kSlotCount)
        return core::string();
    return m_OpenFiles.GetSlotPath(slot);
}

// ---------------------------------------------------------------------------------------------
// The process-wide manager

void CreateAsyncReadManager()
{
    if (s_AsyncReadManager.load(std::memory_order_acquire) != nullptr)
    {
        ReportError("CreateAsyncReadManager: the asynchronous read manager already exists", __LINE__);
        return;
    }
    s_AsyncReadManager.store(MOXEL_NEW(AsyncReadManager, kMemFile, kMemFile), std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = s_AsyncReadManager.load(std::memory_order_acquire);
    if (manager == nullptr)
        return;
    MOXEL_DELETE(manager, kMemFile);
    s_AsyncReadManager.store(nullptr, std::memory_order_release);
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_AsyncReadManager.load(std::memory_order_acquire);
}

void Request(AsyncReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->Request(command);
    else
        FailUnservedCommand(command, "there is no asynchronous read manager", __LINE__);
}

void WaitForCompletion(AsyncReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->WaitForCompletion(command);
}

void SyncRead(AsyncReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->SyncRead(command);
    else
        FailUnservedCommand(command, "there is no asynchronous read manager", __LINE__);
}

void CloseCachedFile(const core::string& path)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseCachedFile(path);
}

void CloseAllCachedFiles()
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseAllCachedFiles();
}
