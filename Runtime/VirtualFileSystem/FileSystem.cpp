#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
FileSystem* s_FileSystem = nullptr;

// Written during start-up and shutdown only, so they are not guarded.
char s_CurrentDirectory[kFilePathBufferSize] = {};
char s_ApplicationFolder[kFilePathBufferSize] = {};

// Stores text in one of the process-wide path buffers. A path that does not fit is reported and
// refused: cut, it would name another folder.
bool StorePathBuffer(char* buffer, const char* text, const char* what)
{
    if (text == nullptr)
        text = "";
    const size_t length = strnlen(text, kFileMaxPathLength + 1);
    if (length > kFileMaxPathLength)
    {
        core::string message =
            FormatString("The %s was not changed: a path of more than %zu characters is too long.\n", what,
                         kFileMaxPathLength);
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        return false;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
}

void DestroyOwnedHandler(FileSystemHandler* handler, MemLabelIdentifier label)
{
    MOXEL_DELETE(handler, label);
}
} // namespace

FileSystem::FileSystem(MemLabelIdentifier label, LocalFileSystemHandler* localHandler,
                       FileSystemHandler* memoryFileSystem)
    : m_Label(label), m_DefaultHandler(localHandler), m_LocalHandler(localHandler),
      m_DataArchiveHandler(nullptr), m_DataArchiveChain(nullptr), m_MemoryFileSystem(memoryFileSystem),
      m_Mounted(label), m_MemoryRefCount(0)
{
}

FileSystem::~FileSystem()
{
    DestroyOwnedHandler(m_MemoryFileSystem, m_Label);
    // The chain refers to the archive and the local handler: it goes first.
    DestroyOwnedHandler(m_DataArchiveChain, m_Label);
    DestroyOwnedHandler(m_DataArchiveHandler, m_Label);
    DestroyOwnedHandler(m_LocalHandler, m_Label);
    m_MemoryFileSystem = nullptr;
    m_DataArchiveChain = nullptr;
    m_DataArchiveHandler = nullptr;
    m_LocalHandler = nullptr;
    m_DefaultHandler = nullptr;
}

bool FileSystem::InstallDataArchive(FileSystemHandler* archiveHandler, FileSystemHandler* chain)
{
    if (archiveHandler == nullptr || chain == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (m_DataArchiveHandler != nullptr)
        return false;
    m_DataArchiveHandler = archiveHandler;
    m_DataArchiveChain = chain;
    m_DefaultHandler.store(chain, std::memory_order_release);
    return true;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    for (FileSystemHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return false;
    }
    return m_Mounted.push_back(handler);
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    for (FileSystemHandler** it = m_Mounted.begin(); it != m_Mounted.end(); ++it)
    {
        if (*it == handler)
        {
            m_Mounted.erase(it);
            return true;
        }
    }
    return false;
}

FileSystemHandler* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryLock);
    const std::int32_t previous = m_MemoryRefCount++;
    if (previous <= 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryLock);
    const std::int32_t previous = m_MemoryRefCount--;
    if (previous == 1)
        Unmount(m_MemoryFileSystem);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    // Handlers are never asked about a null path.
    if (path == nullptr)
        return GetDefaultHandler();
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i > 0; --i)
        {
            FileSystemHandler* handler = m_Mounted[i - 1];
            if (handler->ClaimsPath(path))
                return handler;
        }
    }
    return GetDefaultHandler();
}

bool FileSystem::Enumerate(const char* path, dynamic_array<DirectoryEntry>& out, bool recursive,
                           std::uint32_t filter)
{
    if (path == nullptr)
        return false;
    const size_t length = strnlen(path, kFileMaxPathLength + 1);
    // A cut path would list (and let callers act on) another directory.
    if (length > kFileMaxPathLength)
        return false;
    FileSystemHandler* handler = FindHandler(path);
    if (handler == nullptr)
        return false;

    // The handler sees the path as written: no separator conversion here.
    FileEntry entry;
    std::memcpy(entry.path, path, length);
    entry.path[length] = 0;
    handler->BindEntry(entry);
    if (entry.owner == nullptr)
        return false;
    std::uint64_t context = 0;
    return entry.owner->Enumerate(entry, out, recursive, &context, filter);
}

bool FileSystem::EnumerateShallow(const char* path, dynamic_array<DirectoryEntry>& out, std::uint32_t filter)
{
    return Enumerate(path, out, false, filter);
}

core::string FileSystem::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return core::string(kMemString);
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i > 0; --i)
        {
            if (m_Mounted[i - 1]->IsAbsolute(path))
                return core::string(path, kMemString);
        }
    }
    if (m_LocalHandler == nullptr)
        return core::string(path, kMemString);
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    if (path == nullptr)
        return false;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i > 0; --i)
        {
            if (m_Mounted[i - 1]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler != nullptr && m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.owner != nullptr && entry.owner->Delete(entry, recursive);
}

bool FileSystem::DeleteRecursive(const char* path)
{
    FileEntry entry(path);
    return entry.owner != nullptr && entry.owner->DeleteRecursive(entry);
}

bool FileSystem::CreateDirectoryRecursive(const char* path)
{
    if (path == nullptr)
        return true;
    core::string accumulated(kMemString);
    if (IsAbsolute(path))
    {
        FileEntry whole(path);
        if (whole.CreateDirectory())
            return true;
        accumulated = "/";
    }

    const char* cursor = path;
    while (*cursor != 0)
    {
        while (*cursor == '/')
            ++cursor;
        const char* end = cursor;
        while (*end != 0 && *end != '/')
            ++end;
        if (end == cursor)
            break;
        if (!accumulated.empty() && accumulated[accumulated.size() - 1] != '/')
            accumulated.push_back('/');
        accumulated.append(cursor, static_cast<size_t>(end - cursor));
        // Levels that already exist fail here; that is expected.
        FileEntry level(accumulated.c_str());
        level.CreateDirectory();
        cursor = end;
    }
    return true;
}

core::string FileSystem::GetCurrentDirectory()
{
    return core::string(s_CurrentDirectory, kMemString);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    core::string previous(s_CurrentDirectory, kMemString);
    StorePathBuffer(s_CurrentDirectory, path, "current directory");
    return previous;
}

void FileSystem::SetApplicationFolder(const char* path)
{
    StorePathBuffer(s_ApplicationFolder, path, "application folder");
}

core::string FileSystem::GetStoredApplicationFolder()
{
    return core::string(s_ApplicationFolder, kMemString);
}

core::string FileSystem::GetApplicationFolder()
{
    return m_LocalHandler->GetApplicationFolder();
}

core::string FileSystem::GetApplicationContentsFolder()
{
    return m_LocalHandler->GetApplicationContentsFolder();
}

core::string FileSystem::GetManagedFolder()
{
    return m_LocalHandler->GetManagedFolder();
}

core::string FileSystem::GetDataFolder()
{
    return m_LocalHandler->GetDataFolder();
}

core::string FileSystem::GetApplicationFolderCopy()
{
    return m_LocalHandler->GetApplicationFolderCopy();
}

core::string FileSystem::GetUserCacheFolder()
{
    return m_LocalHandler->GetUserCacheFolder();
}

core::string FileSystem::GetUserDataFolder()
{
    return m_LocalHandler->GetUserDataFolder();
}

core::string FileSystem::GetUserConfigFolder()
{
    return m_LocalHandler->GetUserConfigFolder();
}

core::string FileSystem::GetExtraFolder()
{
    return m_LocalHandler->GetExtraFolder();
}

std::uint64_t FileSystem::ExtraQuery()
{
    return m_LocalHandler->ExtraQuery();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, std::uint64_t* bytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

FileSystem* CreateFileSystem(LocalFileSystemHandler* localHandler, FileSystemHandler* memoryFileSystem)
{
    if (s_FileSystem != nullptr)
    {
        ReportLogMessage("The file system was created twice; the second request is ignored.\n", 0, __FILE__,
                         __LINE__, kLogModeError, 0, 0, 0);
        return nullptr;
    }
    if (localHandler == nullptr)
    {
        ReportLogMessage("The file system needs a local handler; none was given.\n", 0, __FILE__, __LINE__,
                         kLogModeError, 0, 0, 0);
        return nullptr;
    }
    s_FileSystem = MOXEL_NEW(FileSystem, kMemFile, kMemFile, localHandler, memoryFileSystem);
    return s_FileSystem;
}

void DestroyFileSystem()
{
    FileSystem* fileSystem = s_FileSystem;
    s_FileSystem = nullptr;
    MOXEL_DELETE(fileSystem, kMemFile);
}

FileSystem* GetFileSystem()
{
    return s_FileSystem;
}

bool HasFileSystem()
{
    return s_FileSystem != nullptr;
}
