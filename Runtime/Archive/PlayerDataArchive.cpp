#include "Runtime/Archive/PlayerDataArchive.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/ChainFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
struct InstalledDataArchive
{
    FileSystem* fileSystem = nullptr;
    ArchiveFileSystemHandler* archiveHandler = nullptr;
    ChainFileSystem* chain = nullptr;
};

InstalledDataArchive s_Installed;

void UnloadPlayerDataArchiveCallback(void*)
{
    UnloadPlayerDataArchive();
}

RegisterRuntimeInitializeAndCleanup s_PlayerDataArchiveCleanup(nullptr, &UnloadPlayerDataArchiveCallback, 0,
                                                               nullptr);

bool InstallHandlers(FileSystem& fileSystem, const core::string& dataFolder)
{
    ArchiveFileSystemHandler* archiveHandler =
        MOXEL_NEW(ArchiveFileSystemHandler, kMemFile, dataFolder.c_str());
    ChainFileSystem* chain = MOXEL_NEW(ChainFileSystem, kMemFile);
    if (archiveHandler == nullptr || chain == nullptr)
    {
        MOXEL_DELETE(chain, kMemFile);
        MOXEL_DELETE(archiveHandler, kMemFile);
        return false;
    }
    // Members are asked from the last added: the archive before the disk. The chain is complete
    // before it is published.
    chain->Add(fileSystem.GetLocalHandler()).Add(archiveHandler);
    fileSystem.Mount(chain);
    s_Installed.fileSystem = &fileSystem;
    s_Installed.archiveHandler = archiveHandler;
    s_Installed.chain = chain;
    return true;
}
} // namespace

bool LoadPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    {
        FileEntry found(archivePath.c_str());
        if (found.owner == nullptr || !found.owner->Exists(found))
        {
            LogPrintf("Player data archive not found at `%s`, using local filesystem\n", archivePath.c_str());
            return false;
        }
    }

    if (s_Installed.fileSystem != fileSystem && !InstallHandlers(*fileSystem, dataFolder))
        return false;
    // The archive file itself is read from the disk, not through the chain it serves in.
    FileEntry archive;
    archive.Init(archivePath.c_str(), fileSystem->GetLocalHandler());
    if (!s_Installed.archiveHandler->MountArchiveFile(archive, nullptr))
    {
        LogPrintf("Failed to install Player data archive: %s!", archivePath.c_str());
        return false;
    }
    return true;
}

void UnloadPlayerDataArchive()
{
    if (s_Installed.chain == nullptr)
        return;
    if (GetFileSystem() == s_Installed.fileSystem)
        s_Installed.fileSystem->Unmount(s_Installed.chain);
    // Entries that readers keep may be bound to the chain: the handler and its readers go first.
    MOXEL_DELETE(s_Installed.archiveHandler, kMemFile);
    MOXEL_DELETE(s_Installed.chain, kMemFile);
    s_Installed = InstalledDataArchive();
}

ArchiveFileSystemHandler* GetPlayerDataArchiveHandler()
{
    return s_Installed.archiveHandler;
}
