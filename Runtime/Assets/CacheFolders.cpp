#include "Runtime/Assets/CacheFolders.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Platform/Linux/Services/Sha1HexString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TemporaryFiles.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

const char* const kCacheInfoFileName = "__info";
const char* const kCacheDataFileName = "__data";
const char* const kCacheLockFileName = "__lock";
const char* const kCachingTempFolderName = "Temp";

namespace
{
// Attempts at a unique download folder name.
const std::uint64_t kTempFolderAttempts = 100;

void ReportCacheError(const core::string& message, int mode)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, mode, 0, 0, 0);
}

// The non-empty lines of the info file in folder; false when it is missing, unreadable or larger
// than an info file can be.
bool ReadInfoLines(const core::string& folder, dynamic_array<core::string>& lines)
{
    const core::string path = AppendPathName(folder, core::string(kCacheInfoFileName));
    // A link is never followed: it could name any file of the disk, a device among them.
    if (FileEntry(path.c_str()).IsSymLink() || !PathIsFileCreated(path) ||
        GetFileLength(path) > kCacheInfoFileMaxSize)
        return false;
    core::string text;
    if (!ReadStringFromFile(text, path))
        return false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

std::int64_t ParseInt64(const core::string& text)
{
    return static_cast<std::int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

std::int32_t ParseInt32(const core::string& text)
{
    return static_cast<std::int32_t>(ParseInt64(text));
}

// Writes the text as the folder's info file; the new file replaces the old one only once it is
// complete, so a failed write leaves the old contents. The file flags asked for mark the file as
// one the cache owns (handlers of this platform ignore them).
bool WriteInfoFile(const core::string& folder, const core::string& text)
{
    const core::string path = AppendPathName(folder, core::string(kCacheInfoFileName));
    // An info file that is a link is replaced by a file of its own: writing through the link would
    // overwrite whatever it names, outside the cache.
    FileEntry existing(path.c_str());
    if (existing.IsSymLink() && !existing.Delete(false))
        return false;
    if (!WriteBytesToFile(text.c_str(), text.size(), path))
        return false;
    SetFileFlags(path, 10, 10);
    return true;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The URL's last component (backslashes read as '/'), cut at the first '?'.
core::string GetUrlFileName(const core::string& url)
{
    core::string normalized(url);
    NormalizeCachePath(normalized);
    core::string name = GetLastPathNameComponent(normalized);
    const size_t query = name.find('?');
    if (query != core::string::npos)
        name.resize(query);
    return name;
}

Mutex& GetFolderCreationMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}
} // namespace

std::int64_t GetCacheTimeNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool ReadCacheInfo(const core::string& folder, std::int64_t& expirationTime, std::int64_t& oldestTime)
{
    dynamic_array<core::string> lines(kMemDynamicArray);
    if (!ReadInfoLines(folder, lines) || lines.empty())
        return false;
    expirationTime = ParseInt64(lines[0]);
    if (lines.size() == 1)
        return true;
    if (ParseInt64(lines[1]) < 1 || lines.size() < 3)
        return false;
    oldestTime = ParseInt64(lines[2]);
    return true;
}

bool WriteCacheInfoFile(const core::string& folder, std::int64_t expirationTime, std::int64_t oldestTime)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", static_cast<unsigned long long>(expirationTime), 1,
                  static_cast<unsigned long long>(oldestTime));
    return WriteInfoFile(folder, core::string(text));
}

bool ReadVersionInfo(const core::string& folder, std::int64_t* time, CacheFileNames* names)
{
    dynamic_array<core::string> lines(kMemDynamicArray);
    if (!ReadInfoLines(folder, lines) || lines.empty() || ParseInt32(lines[0]) >= 0)
        return false;
    if (lines.size() < 2)
        return false;
    if (time != nullptr)
        *time = ParseInt64(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    const std::int32_t count = ParseInt32(lines[2]);
    // The count comes from the file: never size the list by more names than the file holds.
    const size_t available = lines.size() - 3;
    if (count > 0 && static_cast<size_t>(count) > available)
    {
        names->clear();
        return false;
    }
    names->resize(count > 0 ? static_cast<size_t>(count) : 0);
    if (available == 0)
        return false;
    for (size_t i = 0; i < names->size(); ++i)
        (*names)[i] = lines[3 + i];
    return true;
}

std::uint32_t WriteVersionInfo(const core::string& folder, const CacheFileNames& names, std::int64_t time)
{
    core::string text;
    char line[48];
    std::snprintf(line, sizeof(line), "-1\n%" PRId64 "\n%zu\n", time, names.size());
    text += line;
    for (const core::string& name : names)
    {
        text += name;
        text += '\n';
    }
    return WriteInfoFile(folder, text) ? static_cast<std::uint32_t>(text.size()) : 0;
}

std::uint32_t WriteVersionInfo(const core::string& folder, const CacheFileNames& names)
{
    return WriteVersionInfo(folder, names, GetCacheTimeNow());
}

bool IsSafeCachePathComponent(const core::string& text)
{
    if (text.empty() || std::strlen(text.c_str()) != text.size())
        return false;
    if (text == core::string(".") || text == core::string(".."))
        return false;
    for (char c : text)
    {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool IsVersionFolderName(const char* name)
{
    for (int i = 0; i < 32; ++i)
    {
        if (!IsHexDigit(name[i]))
            return false;
    }
    return name[32] == '\0';
}

core::string GetCachedBundleFolderName(const core::string& url, const core::string& bundleName)
{
    core::string base = !bundleName.empty() ? DeletePathNameExtension(bundleName)
                                            : DeletePathNameExtension(GetUrlFileName(url));
    if (!IsSafeCachePathComponent(base))
        return core::string();
    return base;
}

core::string GetCachedVersionFolderName(const core::string& url, const core::string& bundleName,
                                        const Hash128& hash)
{
    const core::string base = GetCachedBundleFolderName(url, bundleName);
    if (base.empty())
        return base;
    return AppendPathName(base, Hash128ToString(hash));
}

core::string GetLegacyCacheFolderName(const core::string& url, const Hash128& hash)
{
    core::string text = GetUrlFileName(url);
    if (hash != Hash128())
        text += Hash128ToString(hash);
    return Sha1HexString(text.c_str(), text.size());
}

core::string GetCachingRootPath(const core::string& name, bool create)
{
    const core::string userCache = GetUserCacheFolderPath();
    if (userCache.empty())
        return userCache;
    const core::string path = name.empty() ? userCache : AppendPathName(userCache, name);
    return create ? EnsureFolderExists(path) : path;
}

core::string EnsureFolderExists(const core::string& path)
{
    if (path.empty())
        return path;
    if (PathIsDirectoryCreated(path))
        return path;
    Mutex::AutoLock lock(GetFolderCreationMutex());
    if (PathIsDirectoryCreated(path) || CreateDirectoryRecursive(path))
        return path;
    return core::string();
}

core::string CreateCachingTempFolder()
{
    core::string temp = GetCachingRootPath(core::string(kCachingTempFolderName), true);
    if (temp.empty())
    {
        ReportCacheError(core::string("Failed to get Caching Temp directory!"), kLogModeError);
        return temp;
    }
    temp += '/';
    return CreateTemporaryCacheDirectory(temp, kTempFolderAttempts);
}

void CleanCachingTempFolder()
{
    const core::string root = GetCachingRootPath(core::string(), false);
    if (root.empty())
        return;
    const core::string temp = AppendPathName(root, core::string(kCachingTempFolderName));
    FileEntry folder(temp.c_str());
    if (folder.owner == nullptr || !folder.IsExistingDirectory() || folder.IsSymLink())
        return;
    dynamic_array<DirectoryEntry> items(kMemDynamicArray);
    folder.owner->Enumerate(folder, items, false, nullptr, 0);
    PathNameSet paths;
    for (const DirectoryEntry& item : items)
        paths.insert(core::string(item.path));
    for (const core::string& path : paths)
    {
        FileEntry lockFile(AppendPathName(path, core::string(kCacheLockFileName)).c_str());
        if (lockFile.Exists() && lockFile.IsLocked())
            continue;
        DeleteInsideCacheRoot(temp, path);
    }
}

bool MoveCacheFolder(const core::string& source, const core::string& destination)
{
    FileEntry to(destination.c_str());
    if (to.Exists() || to.IsSymLink())
    {
        ReportCacheError(FormatString("Unable to move cache file '%s' to '%s': destination exists",
                                      source.c_str(), destination.c_str()),
                         kLogModeError);
        return false;
    }
    FileEntry from(source.c_str());
    if (!from.MoveTo(to, 0))
    {
        ReportCacheError(FormatString("Unable to move cache file '%s' to '%s': error code - %d",
                                      source.c_str(), destination.c_str(), static_cast<int>(from.error)),
                         kLogModeError);
        return false;
    }
    to.SetFileFlags(1, 0);
    return true;
}

bool MigrateCacheFolder(const core::string& oldPath, const core::string& newPath)
{
    if (PathIsDirectoryCreated(newPath) && !PathDeleteFileOrDirectory(newPath))
        return false;
    const core::string parent = DeleteLastPathNameComponent(newPath);
    if (!parent.empty() && !PathIsDirectoryCreated(parent))
        CreateDirectoryRecursive(parent);
    return MoveCacheFolder(oldPath, newPath);
}

void NormalizeCachePath(core::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

bool ListSubdirectories(const core::string& folder, dynamic_array<core::string>& out)
{
    FileEntry entry(folder.c_str());
    if (entry.owner == nullptr || !entry.IsExistingDirectory())
        return false;
    dynamic_array<DirectoryEntry> items(kMemDynamicArray);
    const bool listed = entry.owner->Enumerate(entry, items, false, nullptr, 0);
    PathNameSet paths;
    for (const DirectoryEntry& item : items)
    {
        if (item.isDirectory && !item.isSymLink)
            paths.insert(core::string(item.path));
    }
    for (const core::string& path : paths)
        out.push_back(path);
    return listed;
}

bool CollectFolderSizes(const core::string& cacheFolder, CacheFolderSizes& out)
{
    dynamic_array<core::string> bundles(kMemDynamicArray);
    if (!ListSubdirectories(cacheFolder, bundles))
        return false;
    for (const core::string& bundle : bundles)
    {
        if (std::strcmp(FileEntry::GetLastPathComponent(bundle.c_str()), kCachingTempFolderName) == 0 &&
            cacheFolder == GetCachingRootPath(core::string(), false))
            continue;
        dynamic_array<core::string> versions(kMemDynamicArray);
        ListSubdirectories(bundle, versions);
        for (const core::string& version : versions)
        {
            if (!IsVersionFolderName(FileEntry::GetLastPathComponent(version.c_str())))
                continue;
            FileEntry folder(version.c_str());
            dynamic_array<DirectoryEntry> files(kMemDynamicArray);
            folder.owner->Enumerate(folder, files, false, nullptr, 0);
            std::uint64_t size = 0;
            for (const DirectoryEntry& file : files)
            {
                if (!file.isDirectory && !file.isSymLink)
                    size += GetFileLength(core::string(file.path));
            }
            if (size != 0)
                out.emplace(version, size);
        }
    }
    return true;
}

bool IsPathInsideCacheRoot(const core::string& root, const core::string& path)
{
    if (root.empty() || path.size() <= root.size() + 1 ||
        std::strncmp(path.c_str(), root.c_str(), root.size()) != 0)
        return false;
    size_t start = root.size();
    if (root[root.size() - 1] != '/')
    {
        if (path[start] != '/')
            return false;
        ++start;
    }
    // Every component below the root must be a plain name: nothing may climb back out.
    while (start < path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        if (!IsSafeCachePathComponent(path.substr(start, end - start)))
            return false;
        // A linked folder on the way would lead somewhere else.
        if (end < path.size() && FileEntry(path.substr(0, end).c_str()).IsSymLink())
            return false;
        start = end + 1;
    }
    return true;
}

bool DeleteInsideCacheRoot(const core::string& root, const core::string& path)
{
    return IsPathInsideCacheRoot(root, path) && PathDeleteFileOrDirectory(path);
}
