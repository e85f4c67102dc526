// The special folders of the plain POSIX handler: folders beside the executable and a per-user
// configuration folder under HOME. Calls between these queries are virtual, so the player's
// handler's answers take part.

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/SpecialFolders.h"

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return FileSystem::GetStoredApplicationFolder();
}

core::string LocalFileSystemPosix::GetApplicationContentsFolder()
{
    return GetApplicationContentsFolderOf(GetApplicationFolder());
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return GetManagedFolderOf(GetDataFolder());
}

core::string LocalFileSystemPosix::GetDataFolder()
{
    return GetPosixDataFolderOf(GetApplicationFolder());
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    return GetPosixUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserDataFolder()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserCacheFolder()
{
    return GetPosixUserCacheFolder(GetUserDataFolder());
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, std::uint64_t* bytes)
{
    return GetLocalAvailableDiskSpace(path, bytes);
}
