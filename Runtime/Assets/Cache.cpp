#include "Runtime/Assets/Cache.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
std::atomic<std::int32_t> s_NextCacheId{0};

void ReportCacheWarning(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
}

void ReportUnsafeBundleName(const core::string& bundleName)
{
    const core::string message =
        FormatString("The AssetBundle name '%s' cannot name a cache folder.", bundleName.c_str());
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}

// The bundle and version folders of a cache, in listing order.
void ListVersionFolders(const core::string& cachePath, dynamic_array<core::string>& bundles,
                        dynamic_array<core::string>& versions)
{
    ListSubdirectories(cachePath, bundles);
    for (const core::string& bundle : bundles)
    {
        dynamic_array<core::string> inside(kMemDynamicArray);
        ListSubdirectories(bundle, inside);
        for (const core::string& version : inside)
        {
            if (IsVersionFolderName(FileEntry::GetLastPathComponent(version.c_str())))
                versions.push_back(version);
        }
    }
}
} // namespace

Cache::Cache(MemLabelIdentifier label)
    : m_Label(label), m_RefCount(1), m_Id(s_NextCacheId.fetch_add(1, std::memory_order_relaxed)),
      m_ReadOnly(false), m_ExpirationTime(kInitialExpirationTime), m_BytesUsed(0),
      m_MaximumAvailableDiskSpace(INT64_MAX), m_ExpirationDelay(kMaxExpirationDelay), m_Ready(false)
{
    m_Thread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    SetReady(true);
    m_Thread.WaitForExit(true);
    Mutex::AutoLock lock(m_Mutex);
    while (!m_LockTable.empty())
        ReleaseLockEntry(m_LockTable.begin());
    m_Index.clear();
}

void Cache::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = m_Label;
        MOXEL_DELETE(this, label);
    }
}

std::int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

bool Cache::StartIndexing(bool readIndex)
{
    m_ExpirationTime = GetCacheTimeNow() + m_ExpirationDelay;
    std::int64_t oldest = 0;
    ReadCacheInfo(m_Path, m_ExpirationTime, oldest);
    if (!readIndex)
    {
        SetReady(true);
        return true;
    }
    SetReady(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Index.clear();
    }
    if (!m_Thread.Run(&Cache::ReadCacheIndexThreadEntry, this))
        SetReady(true);
    return true;
}

void* Cache::ReadCacheIndexThreadEntry(void* userData)
{
    static_cast<Cache*>(userData)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    CacheFolderSizes sizes;
    if (CollectFolderSizes(m_Path, sizes))
    {
        for (const auto& [folder, size] : sizes)
        {
            if (IsReady() || m_Thread.IsQuitSignaled())
                break;
            AddFolderToIndex(folder, size);
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    if (!m_ReadOnly && PathIsDirectoryCreated(m_Path))
        WriteCacheInfo(false);
    SetReady(true);
}

void Cache::AddFolderToIndex(const core::string& folder, std::uint64_t size)
{
    std::int64_t time = 0;
    ReadVersionInfo(folder, &time, nullptr);
    Mutex::AutoLock lock(m_Mutex);
    if (time > 0 && time < GetCacheTimeNow() - m_ExpirationDelay)
    {
        // An expired version that someone still uses stays indexed until it is released.
        if (!IsInUse(folder))
        {
            DeleteVersionFolder(folder);
            return;
        }
    }
    m_BytesUsed += static_cast<std::int64_t>(size);
    m_Index.insert(CacheIndexEntry{folder, size, time});
}

Cache::Index::iterator Cache::FindEntry(const core::string& folder)
{
    for (Index::iterator it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == folder)
            return it;
    }
    return m_Index.end();
}

void Cache::RemoveEntry(const core::string& folder)
{
    Index::iterator it = FindEntry(folder);
    if (it == m_Index.end())
        return;
    m_BytesUsed -= static_cast<std::int64_t>(it->size);
    m_Index.erase(it);
}

void Cache::UpdateEntryTime(const core::string& folder, std::int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    Index::iterator it = FindEntry(folder);
    if (it == m_Index.end())
        return;
    CacheIndexEntry entry = *it;
    m_Index.erase(it);
    entry.time = time;
    m_Index.insert(entry);
}

void Cache::LockVersionFolder(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_LockTable.find(folder) != m_LockTable.end())
        return;
    FileEntry* lockFile = MOXEL_NEW(FileEntry, kMemFile);
    lockFile->SetPath(AppendPathName(folder, core::string(kCacheLockFileName)).c_str());
    lockFile->CreateFile();
    lockFile->Lock(kFileLockExclusive, nullptr);
    m_LockTable.emplace(folder, lockFile);
}

void Cache::ReleaseLockEntry(LockTable::iterator entry)
{
    FileEntry* lockFile = entry->second;
    m_LockTable.erase(entry);
    lockFile->Lock(kFileUnlock, nullptr);
    lockFile->Delete(false);
    MOXEL_DELETE(lockFile, kMemFile);
}

bool Cache::UnlockVersionFolder(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    LockTable::iterator entry = m_LockTable.find(folder);
    if (entry == m_LockTable.end())
        return false;
    ReleaseLockEntry(entry);
    return true;
}

bool Cache::IsFolderLockedHere(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_LockTable.find(folder) != m_LockTable.end();
}

bool Cache::IsInUse(const core::string& folder)
{
    if (m_LockTable.find(folder) != m_LockTable.end())
        return true;
    FileEntry entry(folder.c_str());
    return entry.IsLocked();
}

bool Cache::DeleteVersionFolder(const core::string& folder)
{
    return DeleteInsideCacheRoot(m_Path, folder);
}

bool Cache::TryEvict(Index::iterator& entry, std::uint64_t* evictedSize)
{
    const core::string& folder = entry->path;
    if (!PathIsDirectoryCreated(folder) || IsInUse(folder) || !DeleteVersionFolder(folder))
    {
        ++entry;
        return false;
    }
    if (evictedSize != nullptr)
        *evictedSize = entry->size;
    m_BytesUsed -= static_cast<std::int64_t>(entry->size);
    entry = m_Index.erase(entry);
    return true;
}

std::uint64_t Cache::GetSpaceFreeForWriting()
{
    const std::int64_t used = GetBytesUsed();
    const std::int64_t maximum = m_MaximumAvailableDiskSpace.load();
    const std::uint64_t room = used < maximum ? static_cast<std::uint64_t>(maximum - used) : 0;
    FileSystem* fileSystem = GetFileSystem();
    const core::string root = GetCachingRootPath(core::string(), true);
    std::uint64_t disk = 0;
    if (fileSystem != nullptr && fileSystem->GetLocalHandler() != nullptr && !root.empty() &&
        fileSystem->GetLocalHandler()->GetAvailableDiskSpace(root.c_str(), &disk))
        return disk < room ? disk : room;
    return room;
}

bool Cache::FreeSpace(std::uint64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    std::uint64_t free = GetSpaceFreeForWriting();
    Index::iterator entry = m_Index.begin();
    while (free < needed && entry != m_Index.end())
    {
        std::uint64_t evicted = 0;
        if (TryEvict(entry, &evicted))
            free += evicted;
    }
    return free >= needed;
}

bool Cache::FreeSpaceWithinLimit(std::int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    Index::iterator entry = m_Index.begin();
    const std::int64_t maximum = m_MaximumAvailableDiskSpace.load();
    while (needed > maximum - m_BytesUsed && entry != m_Index.end())
        TryEvict(entry, nullptr);
    return needed <= maximum - m_BytesUsed;
}

bool Cache::ClearCache()
{
    if (m_ReadOnly)
        return true;
    if (!IsReady())
    {
        m_Thread.SignalQuit();
        m_Thread.WaitForExit(true);
    }
    Mutex::AutoLock lock(m_Mutex);
    if (!m_LockTable.empty())
        return false;
    if (PathIsDirectoryCreated(m_Path))
    {
        // Only the cache's own layout is cleared: a cache may have been added on any folder, and
        // what else lies there is not the cache's to delete.
        dynamic_array<core::string> bundles(kMemDynamicArray);
        dynamic_array<core::string> versions(kMemDynamicArray);
        ListVersionFolders(m_Path, bundles, versions);
        for (const core::string& version : versions)
        {
            if (FileEntry(version.c_str()).IsLocked())
                return false;
        }
        for (const core::string& version : versions)
        {
            if (!DeleteVersionFolder(version))
                return false;
        }
        for (const core::string& bundle : bundles)
        {
            if (IsDirectoryEmpty(bundle))
                PathDeleteNonRecursive(bundle);
        }
        const core::string info = AppendPathName(m_Path, core::string(kCacheInfoFileName));
        if (PathIsFileCreated(info))
            PathDeleteNonRecursive(info);
    }
    m_BytesUsed = 0;
    m_Index.clear();
    EnsureFolderExists(m_Path);
    return true;
}

bool Cache::ClearVersions(const core::string& bundleName, const Hash128& keep, bool keepOne)
{
    if (m_ReadOnly)
        return true;
    const core::string bundle = GetCachedBundleFolderName(core::string(), bundleName);
    if (bundle.empty())
    {
        ReportUnsafeBundleName(bundleName);
        return false;
    }
    const core::string folder = AppendPathName(m_Path, bundle);
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<core::string> versions(kMemDynamicArray);
    ListSubdirectories(folder, versions);
    for (const core::string& version : versions)
    {
        const char* name = FileEntry::GetLastPathComponent(version.c_str());
        if (!IsVersionFolderName(name))
            continue;
        if (keepOne && StringToHash128(name, std::strlen(name)) == keep)
            continue;
        if (FileEntry(version.c_str()).IsLocked() || m_LockTable.find(version) != m_LockTable.end())
        {
            ReportCacheWarning(
                FormatString("AssetBundle '%s' with hash '%s' is still in use. ", bundleName.c_str(), name));
            return false;
        }
        RemoveEntry(version);
        DeleteVersionFolder(version);
    }
    return true;
}

bool Cache::ClearCachedVersion(const core::string& bundleName, const Hash128& hash)
{
    if (m_ReadOnly)
        return true;
    const core::string relative = GetCachedVersionFolderName(core::string(), bundleName, hash);
    if (relative.empty())
    {
        ReportUnsafeBundleName(bundleName);
        return false;
    }
    const core::string folder = AppendPathName(m_Path, relative);
    Mutex::AutoLock lock(m_Mutex);
    if (!PathIsDirectoryCreated(folder))
        return true;
    if (FileEntry(folder.c_str()).IsLocked() || m_LockTable.find(folder) != m_LockTable.end())
    {
        ReportCacheWarning(FormatString("AssetBundle '%s' with hash '%s' is still in use. ",
                                        bundleName.c_str(), Hash128ToString(hash).c_str()));
        return false;
    }
    RemoveEntry(folder);
    DeleteVersionFolder(folder);
    return true;
}

void Cache::SetExpirationDelay(std::int32_t seconds)
{
    // A delay of zero or less would expire every version and the cache itself at once.
    if (seconds <= 0)
    {
        ReportLogMessage(FormatString("Cache expiration delay must be greater than 0; %d is refused", seconds).c_str(),
                         0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        return;
    }
    // The reader thread checks versions against the delay and rewrites the info file.
    Mutex::AutoLock lock(m_Mutex);
    m_ExpirationDelay = seconds;
    if (seconds > kMaxExpirationDelay)
    {
        ReportLogMessage(
            FormatString("Cache expiration may not be higher then %d", kMaxExpirationDelay).c_str(), 0,
            __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        m_ExpirationDelay = kMaxExpirationDelay;
    }
    if (!m_ReadOnly && PathIsDirectoryCreated(m_Path))
        WriteCacheInfo(true);
}

void Cache::WriteCacheInfo(bool refresh)
{
    Mutex::AutoLock lock(m_Mutex);
    if (refresh)
        m_ExpirationTime = GetCacheTimeNow() + m_ExpirationDelay;
    const std::int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->time;
    WriteCacheInfoFile(m_Path, m_ExpirationTime, oldest);
}

core::string Cache::GetFolderPath(const core::string& name, bool create) const
{
    const core::string path = name.empty() ? m_Path : AppendPathName(m_Path, name);
    if (!create)
        return path;
    if (EnsureFolderExists(path).empty())
        return core::string();
    return path;
}

bool Cache::ReadVersionInfoAt(const core::string& name, core::string& outPath, CacheFileNames& names) const
{
    outPath = AppendPathName(m_Path, name);
    if (outPath.empty())
        return false;
    return ReadVersionInfo(outPath, nullptr, &names);
}

dynamic_array<CacheIndexEntry> Cache::GetIndexSnapshot()
{
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<CacheIndexEntry> out(kMemDynamicArray);
    for (const CacheIndexEntry& entry : m_Index)
        out.push_back(entry);
    return out;
}
