#include "Runtime/Utilities/FileUtilities.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// The entry's path relative to prefix when it lies below it, else the path unchanged. An empty
// prefix stands for no folder at all, so nothing is cut.
const char* SkipFolderPrefix(const char* path, const core::string& prefix)
{
    if (prefix.empty())
        return path;
    return SkipPathNamePrefix(path, prefix.c_str(), prefix.size(), true);
}

bool ListFolder(const core::string& path, bool recursive, std::uint32_t filter, PathNameSet& out, int mode,
                const core::string& base)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    const core::string absolute = PathToAbsolutePath(path);
    dynamic_array<DirectoryEntry> listing(kMemDynamicArray);
    const bool listed = fileSystem->Enumerate(absolute.c_str(), listing, recursive, filter);

    const core::string prefix =
        mode == kFolderContentsRelativeToCurrentDirectory ? GetCurrentDirectory() : base;
    for (const DirectoryEntry& item : listing)
    {
        switch (mode)
        {
        case kFolderContentsRelativeToCurrentDirectory:
        case kFolderContentsRelativeToBase:
            out.insert(core::string(SkipFolderPrefix(item.path, prefix)));
            break;
        case kFolderContentsAbsolute:
            out.insert(core::string(item.path));
            break;
        default:
            break;
        }
    }
    return listed;
}
} // namespace

core::string PathToAbsolutePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return path;
    return fileSystem->ToAbsolute(path.c_str());
}

bool PathIsDirectoryCreated(const core::string& path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.IsExistingDirectory();
}

bool PathIsFileCreated(const core::string& path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.owner != nullptr && !entry.IsDirectory() && entry.Exists();
}

bool PathExists(const core::string& path)
{
    if (path.empty())
        return false;
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.Exists();
}

bool IsAbsoluteFilePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path.c_str());
}

std::uint64_t GetFileLength(const core::string& path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.GetSize();
}

std::uint32_t GetFileFlags(const core::string& path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.GetFileFlags();
}

bool SetFileFlags(const core::string& path, std::uint32_t mask, std::uint32_t flags)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.SetFileFlags(mask, flags);
}

bool IsPathLocked(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.IsLocked();
}

bool IsSymbolicLink(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.IsSymLink();
}

DateTime GetFileLastModified(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.GetLastModified();
}

bool TouchFile(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.SetFileTime();
}

bool CreateDirectory(const core::string& path)
{
    const core::string absolute = PathToAbsolutePath(path);
    FileEntry entry(absolute.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;

    core::string errorText;
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem != nullptr && fileSystem->GetLocalHandler() != nullptr)
        errorText = fileSystem->GetLocalHandler()->GetLastErrorText();
    LogPrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), errorText.c_str(),
              GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const core::string& path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (PathIsDirectoryCreated(path))
        return true;

    const core::string parent = DeleteLastPathNameComponent(path);
    if (PathIsDirectoryCreated(parent))
        return CreateDirectory(path);
    // A chain that does not reach an existing folder cannot be built; answering true here would
    // send the caller on to use folders that are not there.
    if (parent.empty() || parent == path)
        return false;
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}

bool CreateDirectoryAt(const char* path, bool recursive)
{
    if (path == nullptr)
        return false;
    const core::string unresolved(path);
    FileEntry entry(PathToAbsolutePath(unresolved).c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (recursive)
        return CreateDirectoryRecursive(unresolved);
    return entry.CreateDirectory();
}

bool CreateFileAt(const char* path)
{
    if (path == nullptr)
        return false;
    FileEntry entry(PathToAbsolutePath(core::string(path)).c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateFile();
}

bool CreateFileInExistingFolder(const core::string& path)
{
    // The file goes where the folder was checked: both against the current folder.
    const core::string absolute = PathToAbsolutePath(path);
    if (!PathIsDirectoryCreated(DeleteLastPathNameComponent(absolute)))
        return false;
    FileEntry entry(absolute.c_str());
    return entry.CreateFile();
}

bool PathDeleteFileOrDirectory(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->Delete(PathToAbsolutePath(path).c_str(), true);
}

bool PathDeleteNonRecursive(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->Delete(PathToAbsolutePath(path).c_str(), false);
}

bool DeletePathAt(const char* path, bool recursive)
{
    if (path == nullptr)
        return false;
    FileEntry entry(PathToAbsolutePath(core::string(path)).c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool GetFolderContentsAtPath(const core::string& path, PathNameSet& out, int mode, const core::string& base)
{
    return ListFolder(path, false, 0, out, mode, base);
}

bool GetFolderContentsAtPathFiltered(const core::string& path, std::uint32_t filterFlags, PathNameSet& out,
                                     int mode, const core::string& base)
{
    return ListFolder(path, false, filterFlags, out, mode, base);
}

bool GetFolderContentsAtPathRecursive(const core::string& path, PathNameSet& out, int mode,
                                      const core::string& base)
{
    return ListFolder(path, true, 0, out, mode, base);
}

bool IsDirectoryEmpty(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    dynamic_array<DirectoryEntry> listing(kMemDynamicArray);
    fileSystem->Enumerate(PathToAbsolutePath(path).c_str(), listing, false, 0);
    return listing.empty();
}

core::string GetCurrentDirectory()
{
    return FileSystem::GetCurrentDirectory();
}

void SetCurrentDirectory(const core::string& path)
{
    FileSystem::SetCurrentDirectory(path.c_str());
}

void ResetCurrentDirectory()
{
    FileSystem::SetCurrentDirectory("");
}

void SetApplicationFolder(const core::string& path)
{
    FileSystem::SetApplicationFolder(path.c_str());
}

core::string GetPathRelativeToCurrentDirectory(const core::string& path)
{
    core::string prefix = GetCurrentDirectory();
    prefix += '/';
    if (path.size() < prefix.size() || std::memcmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return core::string();
    return DeleteLeadingPathSeparator(core::string(path.c_str() + prefix.size()));
}

core::string ResolveCanonicalPath(const core::string& path)
{
    if (path.empty())
        return core::string();
    FileEntry entry(path.c_str());
    FileEntry canonical;
    if (!entry.Canonicalize(canonical))
        return path;
    return core::string(canonical.GetPath());
}

namespace
{
template <core::string (FileSystem::*Query)()>
core::string AskFileSystem()
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? (fileSystem->*Query)() : core::string();
}
} // namespace

core::string GetApplicationFolderPath()
{
    return AskFileSystem<&FileSystem::GetApplicationFolder>();
}

core::string GetApplicationContentsFolderPath()
{
    return AskFileSystem<&FileSystem::GetApplicationContentsFolder>();
}

core::string GetManagedFolderPath()
{
    return AskFileSystem<&FileSystem::GetManagedFolder>();
}

core::string GetDataFolderPath()
{
    return AskFileSystem<&FileSystem::GetDataFolder>();
}

core::string GetUserCacheFolderPath()
{
    return AskFileSystem<&FileSystem::GetUserCacheFolder>();
}

core::string GetUserDataFolderPath()
{
    return AskFileSystem<&FileSystem::GetUserDataFolder>();
}

core::string GetUserConfigFolderPath()
{
    return AskFileSystem<&FileSystem::GetUserConfigFolder>();
}
