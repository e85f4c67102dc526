#include "Runtime/Archive/ArchiveFileSystem.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
const char* const kArchivePathPrefix = "archive:/";

std::atomic<ArchiveFileSystem*> s_ArchiveFileSystem{nullptr};
Mutex s_CreationMutex;

void ReportError(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}

void DestroyArchiveFileSystem(void*)
{
    Mutex::AutoLock lock(s_CreationMutex);
    ArchiveFileSystem* instance = s_ArchiveFileSystem.exchange(nullptr);
    MOXEL_DELETE(instance, kMemFile);
}

RegisterRuntimeInitializeAndCleanup s_ArchiveFileSystemCleanup(nullptr, &DestroyArchiveFileSystem, 0,
                                                               nullptr);
} // namespace

ArchiveFileSystem* GetArchiveFileSystem()
{
    ArchiveFileSystem* instance = s_ArchiveFileSystem.load(std::memory_order_acquire);
    if (instance != nullptr)
        return instance;
    Mutex::AutoLock lock(s_CreationMutex);
    instance = s_ArchiveFileSystem.load(std::memory_order_relaxed);
    if (instance == nullptr)
    {
        instance = MOXEL_NEW(ArchiveFileSystem, kMemFile, kArchivePathPrefix);
        s_ArchiveFileSystem.store(instance, std::memory_order_release);
    }
    return instance;
}

ArchiveFileSystem::ArchiveFileSystem(const char* prefix)
    : m_ArchiveHandler(nullptr), m_Prefix(prefix != nullptr ? prefix : "", kMemString), m_Mounted(false)
{
    SetUpArchivePathTable(m_Redirects);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // A mount list that kept a destroyed handler would hand later paths to freed memory.
    if (m_Mounted && GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(this);
    MOXEL_DELETE(m_ArchiveHandler, kMemFile);
}

const char* ArchiveFileSystem::GetRelativePath(const char* path) const
{
    const size_t length = m_Prefix.size();
    if (std::strncmp(path, m_Prefix.c_str(), length) != 0)
        return path;
    path += length;
    while (*path == '/')
        ++path;
    return path;
}

ArchiveFileSystemHandler* ArchiveFileSystem::GetArchiveHandler()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_ArchiveHandler;
}

ArchiveFileSystemHandler* ArchiveFileSystem::CreateArchiveHandlerLocked()
{
    if (m_ArchiveHandler == nullptr)
        m_ArchiveHandler = MOXEL_NEW(ArchiveFileSystemHandler, kMemFile, m_Prefix.c_str());
    return m_ArchiveHandler;
}

void ArchiveFileSystem::EnsureMounted()
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    EnsureMountedLocked();
}

void ArchiveFileSystem::EnsureMountedLocked()
{
    if (!m_Mounted && GetFileSystem() != nullptr)
    {
        GetFileSystem()->Mount(this);
        m_Mounted = true;
    }
}

void ArchiveFileSystem::UnmountIfIdle()
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    UnmountIfIdleLocked();
}

void ArchiveFileSystem::UnmountIfIdleLocked()
{
    if (m_Mounted && !HasRedirectsLocked() && m_ArchiveHandler != nullptr && !m_ArchiveHandler->HasArchives())
    {
        if (GetFileSystem() != nullptr)
            GetFileSystem()->Unmount(this);
        m_Mounted = false;
    }
}

// Mounting and removal hold the write lock throughout, so the mount state always matches what
// the archive handler holds.
bool ArchiveFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    EnsureMountedLocked();
    ArchiveFileSystemHandler* handler = CreateArchiveHandlerLocked();
    const bool mounted = handler != nullptr && handler->AddArchive(reader);
    if (!mounted)
        UnmountIfIdleLocked();
    return mounted;
}

void ArchiveFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (m_ArchiveHandler == nullptr)
        return;
    m_ArchiveHandler->RemoveArchive(reader);
    UnmountIfIdleLocked();
}

bool ArchiveFileSystem::MountArchiveFile(const core::string& path)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    EnsureMountedLocked();
    ArchiveFileSystemHandler* handler = CreateArchiveHandlerLocked();
    const bool mounted = handler != nullptr && handler->MountArchiveFile(path.c_str(), nullptr);
    if (!mounted)
        UnmountIfIdleLocked();
    return mounted;
}

void ArchiveFileSystem::UnmountArchiveFile(const core::string& path)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (m_ArchiveHandler == nullptr)
        return;
    m_ArchiveHandler->UnmountArchiveFile(path.c_str());
    UnmountIfIdleLocked();
}

bool ArchiveFileSystem::AddRedirect(const core::string& path, const core::string& target)
{
    const char* relative = GetRelativePath(path.c_str());
    const size_t length = std::strlen(relative);
    if (IsReservedArchivePathKey(relative, length))
    {
        ReportError(FormatString("Cannot redirect the archive path '%s': it names no file.\n", path.c_str()));
        return false;
    }
    if (target.size() > kFileMaxPathLength)
    {
        ReportError(
            FormatString("Cannot redirect the archive path '%s': its target is longer than %zu characters.\n",
                         path.c_str(), kFileMaxPathLength));
        return false;
    }
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    EnsureMountedLocked();
    const core::string key(relative, length, kMemString);
    m_Redirects[key] = core::string(target.c_str(), target.size(), kMemString);
    return true;
}

void ArchiveFileSystem::RemoveRedirect(const core::string& path)
{
    const char* relative = GetRelativePath(path.c_str());
    const size_t length = std::strlen(relative);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!IsReservedArchivePathKey(relative, length))
    {
        const auto it = m_Redirects.find(core::string(relative, length, kMemString));
        if (it != m_Redirects.end())
            m_Redirects.erase(it);
    }
    UnmountIfIdleLocked();
}

void ArchiveFileSystem::BindEntry(FileEntry& entry)
{
    char path[kFilePathBufferSize];
    std::memcpy(path, entry.path, sizeof(path));
    bool redirected = false;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        // Redirects are followed here, under one read lock, rather than by binding again, so a
        // chain of them (or a cycle) is bounded.
        for (int depth = 0; HasRedirectsLocked() && ClaimsPath(path); ++depth)
        {
            const char* relative = GetRelativePath(path);
            const size_t length = std::strlen(relative);
            if (IsReservedArchivePathKey(relative, length))
                break;
            const auto it = m_Redirects.find(core::string(relative, length, kMemString));
            if (it == m_Redirects.end())
                break;
            if (depth == kMaxRedirectDepth)
            {
                ReportError(
                    FormatString("The archive path '%s' is redirected more than %d times; it is not bound.\n",
                                 entry.path, kMaxRedirectDepth));
                entry.error = kFileErrorOther;
                return;
            }
            // Targets were checked to fit a path when they were added.
            std::memcpy(path, it->second.c_str(), it->second.size() + 1);
            redirected = true;
        }
    }
    if (!redirected)
    {
        BindUnredirected(entry);
        return;
    }

    std::memcpy(entry.path, path, sizeof(path));
    FileSystem* fileSystem = GetFileSystem();
    FileSystemHandler* handler = fileSystem != nullptr ? fileSystem->FindHandler(entry.path) : nullptr;
    if (handler == this)
        BindUnredirected(entry);
    else if (handler != nullptr)
        handler->BindEntry(entry);
}

void ArchiveFileSystem::BindUnredirected(FileEntry& entry)
{
    ArchiveFileSystemHandler* handler = GetArchiveHandler();
    if (handler != nullptr)
    {
        handler->BindEntry(entry);
        return;
    }
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem != nullptr && fileSystem->GetLocalHandler() != nullptr)
        fileSystem->GetLocalHandler()->BindEntry(entry);
}

void ArchiveFileSystem::ReleaseEntry(FileEntry&) {}

const char* ArchiveFileSystem::GetName()
{
    return "ArchiveRedirect";
}

bool ArchiveFileSystem::ClaimsPath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return core::string(path, kMemString);
    return AppendPathName(m_Prefix, core::string(path, kMemString));
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return ClaimsPath(path);
}

bool ArchiveFileSystem::Open(FileEntry&, FilePermission, std::uint32_t)
{
    return false;
}

bool ArchiveFileSystem::ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::Read(FileEntry&, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool ArchiveFileSystem::Close(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Seek(FileEntry&, std::int64_t, FileOrigin)
{
    return false;
}

std::uint64_t ArchiveFileSystem::Tell(FileEntry&)
{
    return 0;
}

bool ArchiveFileSystem::Truncate(FileEntry&, std::uint64_t)
{
    return false;
}

std::uint64_t ArchiveFileSystem::Size(FileEntry&)
{
    return 0;
}

bool ArchiveFileSystem::IsDirectory(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::CreateDirectory(FileEntry&)
{
    return false;
}

bool ArchiveFileSystem::Delete(FileEntry&, bool)
{
    return false;
}

bool ArchiveFileSystem::Enumerate(FileEntry&, dynamic_array<DirectoryEntry>&, bool, void*, std::uint32_t)
{
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry&)
{
    return false;
}
