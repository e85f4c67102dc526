#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <cstring>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
bool Unsupported(FileEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
} // namespace

bool IsExcludedByEnumerateFilter(const char* name, bool isDirectory, std::uint32_t filter)
{
    const bool hidden = name[0] == '.';
    const size_t length = std::strlen(name);
    if (isDirectory)
    {
        if ((filter & kEnumSkipHiddenDirectories) != 0 && hidden)
            return true;
        if ((filter & kEnumSkipVisibleDirectories) != 0 && !hidden)
            return true;
    }
    else
    {
        if ((filter & kEnumSkipHiddenFiles) != 0 && hidden)
            return true;
        if ((filter & kEnumSkipVisibleFiles) != 0 && !hidden)
            return true;
        if ((filter & kEnumSkipTempFiles) != 0 && EndsWithCaseInsensitive(name, length, ".tmp", 4))
            return true;
    }
    if ((filter & kEnumSkipSpecialNames) != 0)
    {
        if (hidden || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    return false;
}

const char* FileSystemHandler::GetName()
{
    return "";
}

bool FileSystemHandler::RewritePath(FileEntry&, core::string&)
{
    return false;
}

const char* FileSystemHandler::GetLastPathComponent(const char*)
{
    return nullptr;
}

std::uint32_t FileSystemHandler::GetFileFlags(FileEntry& entry)
{
    Unsupported(entry);
    return 0;
}

bool FileSystemHandler::IsSymLink(FileEntry& entry)
{
    return Unsupported(entry);
}

DateTime FileSystemHandler::GetLastModified(FileEntry& entry)
{
    Unsupported(entry);
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileEntry& entry)
{
    return Unsupported(entry);
}

bool FileSystemHandler::GetLocationInfo(FileEntry&, FileLocationInfo&)
{
    return false;
}

bool FileSystemHandler::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateFile(FileEntry&)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

bool FileSystemHandler::Canonicalize(FileEntry& entry, FileEntry&)
{
    return Unsupported(entry);
}

bool FileSystemHandler::Lock(FileEntry& entry, FileLockMode)
{
    return Unsupported(entry);
}

bool FileSystemHandler::CopyFile(FileEntry& source, FileEntry&)
{
    return Unsupported(source);
}

bool FileSystemHandler::Move(FileEntry& source, FileEntry&)
{
    return Unsupported(source);
}

FileStorageInfo FileSystemHandler::GetStorageInfo(FileEntry&)
{
    return FileStorageInfo();
}

bool FileSystemHandler::ConditionalExists(FileEntry& entry, bool)
{
    return Unsupported(entry);
}

bool FileSystemHandler::SetFileTime(FileEntry& entry)
{
    return Unsupported(entry);
}

bool FileSystemHandler::UnsupportedOperation(FileEntry& entry)
{
    return Unsupported(entry);
}

bool LocalFileSystemHandler::ClaimsPath(const char*)
{
    return true;
}

core::string LocalFileSystemHandler::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return core::string(path, kMemString);
    return AppendPathName(FileSystem::GetCurrentDirectory(),
                          core::string(path != nullptr ? path : "", kMemString));
}

bool LocalFileSystemHandler::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemHandler::BindEntry(FileEntry& entry)
{
    entry.owner = this;
    entry.io = this;
}

void LocalFileSystemHandler::ReleaseEntry(FileEntry&) {}

const char* LocalFileSystemHandler::GetName()
{
    return "Local";
}

bool LocalFileSystemHandler::ConditionalExists(FileEntry& entry, bool flag)
{
    if (flag)
        return false;
    return Exists(entry);
}

core::string LocalFileSystemHandler::GetManagedFolder()
{
    return core::string(kMemString);
}

core::string LocalFileSystemHandler::GetDataFolder()
{
    return core::string(kMemString);
}

core::string LocalFileSystemHandler::GetApplicationFolderCopy()
{
    return GetApplicationFolder();
}

core::string LocalFileSystemHandler::GetUserCacheFolder()
{
    return core::string(kMemString);
}

core::string LocalFileSystemHandler::GetUserDataFolder()
{
    return core::string(kMemString);
}

core::string LocalFileSystemHandler::GetUserConfigFolder()
{
    return core::string(kMemString);
}

core::string LocalFileSystemHandler::GetExtraFolder()
{
    return core::string(kMemString);
}

std::uint64_t LocalFileSystemHandler::ExtraQuery()
{
    return 0;
}

bool LocalFileSystemHandler::GetAvailableDiskSpace(const char*, std::uint64_t*)
{
    return false;
}

core::string LocalFileSystemHandler::GetLastErrorText()
{
    return core::string(kMemString);
}
