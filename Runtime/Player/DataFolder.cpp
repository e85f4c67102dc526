#include "Runtime/Player/DataFolder.h"

#include "Runtime/VirtualFileSystem/SpecialFolders.h"

core::string GetDataFolder()
{
    return GetPlayerDataFolder();
}
