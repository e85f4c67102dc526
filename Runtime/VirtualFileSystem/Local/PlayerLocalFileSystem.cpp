#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"

#include "Platform/Linux/Services/XdgFolders.h"
#include "Runtime/VirtualFileSystem/PathBinding.h"
#include "Runtime/VirtualFileSystem/SpecialFolders.h"

void PlayerLocalFileSystem::BindEntry(FileEntry& entry)
{
    LocalFileSystemPosix::BindEntry(entry);
    ResolveEntryPathCase(entry);
}

bool PlayerLocalFileSystem::DeleteRecursive(FileEntry&)
{
    return false;
}

core::string PlayerLocalFileSystem::GetDataFolder()
{
    return GetPlayerDataFolder();
}

core::string PlayerLocalFileSystem::GetUserCacheFolder()
{
    return ::GetUserCacheFolder();
}

core::string PlayerLocalFileSystem::GetUserDataFolder()
{
    return GetPlayerUserDataFolder();
}

core::string PlayerLocalFileSystem::GetUserConfigFolder()
{
    return ::GetUserConfigFolder();
}
