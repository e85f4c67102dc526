#include "Runtime/VirtualFileSystem/SpecialFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "Platform/Linux/Services/XdgFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
bool IsLocalDirectory(const core::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An existing path counts as created when it is a folder; otherwise the folder is made and a
// failure is printed to the console.
bool CreateLocalDirectory(const core::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    const int error = errno;
    const core::string current = FileSystem::GetCurrentDirectory();
    LogPrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", path.c_str(), std::strerror(error),
              current.c_str());
    return false;
}

core::string ConstString(const char* text)
{
    return core::string(text, kMemString);
}
} // namespace

core::string GetApplicationContentsFolderOf(const core::string& applicationFolder)
{
    return DeleteLastPathNameComponent(applicationFolder);
}

core::string GetPosixDataFolderOf(const core::string& applicationFolder)
{
    return AppendPathName(GetApplicationContentsFolderOf(applicationFolder), ConstString("Data"));
}

core::string ComputePlayerDataFolder(const core::string& applicationFolder)
{
    core::string folder = DeletePathNameExtension(applicationFolder);
    folder.append("_Data");
    if (IsLocalDirectory(folder))
        return folder;
    return GetPosixDataFolderOf(applicationFolder);
}

core::string GetManagedFolderOf(const core::string& dataFolder)
{
    return AppendPathName(dataFolder, ConstString("Managed"));
}

core::string GetPlayerDataFolder()
{
    static Mutex s_Mutex;
    static core::string s_Folder(kMemString);
    Mutex::AutoLock lock(s_Mutex);
    if (s_Folder.empty())
    {
        const core::string application = FileSystem::GetStoredApplicationFolder();
        if (!application.empty())
            s_Folder = ComputePlayerDataFolder(application);
    }
    return core::string(s_Folder, kMemString);
}

core::string GetPosixUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return core::string(kMemString);
    core::string folder = AppendPathName(ConstString(home), ConstString(".config/moxel3d"));
    if (!IsLocalDirectory(folder))
    {
        LogPrintf("Creating user config folder: %s\n", folder.c_str());
        // Only the last level: without .config the folder stays missing, which callers tolerate.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string GetPosixUserCacheFolder(const core::string& userDataFolder)
{
    if (userDataFolder.empty())
        return core::string(kMemString);
    core::string folder = AppendPathName(userDataFolder, ConstString("Caches"));
    CreateLocalDirectory(folder);
    return folder;
}

core::string GetPlayerUserDataFolder()
{
    static Mutex s_Mutex;
    static core::string s_Folder(kMemString);
    Mutex::AutoLock lock(s_Mutex);
    if (s_Folder.empty())
        s_Folder = GetXdgUserFolder("XDG_DATA_HOME", ".local/share", true);
    return core::string(s_Folder, kMemString);
}

bool GetLocalAvailableDiskSpace(const char* path, std::uint64_t* bytes)
{
    if (path == nullptr)
        path = "";
    struct statvfs64 info;
    if (statvfs64(path, &info) != 0)
    {
        LogPrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    *bytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return true;
}
