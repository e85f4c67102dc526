#include "Runtime/Archive/PlayerDataArchive.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/ChainFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// The archive handler and the chain over the disk and it, handed to the file system; null when
// memory ran out.
ArchiveFileSystemHandler* InstallHandlers(FileSystem& fileSystem, const core::string& dataFolder)
{
    const MemLabelIdentifier label = fileSystem.GetMemoryLabel();
    ArchiveFileSystemHandler* archiveHandler = MOXEL_NEW(ArchiveFileSystemHandler, label, dataFolder.c_str());
    ChainFileSystem* chain = MOXEL_NEW(ChainFileSystem, label);
    if (archiveHandler != nullptr && chain != nullptr)
    {
        // Members are asked from the last added: the archive before the disk. The chain is
        // complete before it is published.
        chain->Add(fileSystem.GetLocalHandler()).Add(archiveHandler);
        if (fileSystem.InstallDataArchive(archiveHandler, chain))
            return archiveHandler;
    }
    MOXEL_DELETE(chain, label);
    MOXEL_DELETE(archiveHandler, label);
    return nullptr;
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

    ArchiveFileSystemHandler* archiveHandler = GetPlayerDataArchiveHandler();
    if (archiveHandler == nullptr)
        archiveHandler = InstallHandlers(*fileSystem, dataFolder);
    if (archiveHandler == nullptr)
        return false;
    // The archive file itself is read from the disk, not through the chain it serves in.
    FileEntry archive;
    archive.Init(archivePath.c_str(), fileSystem->GetLocalHandler());
    if (!archiveHandler->MountArchiveFile(archive, nullptr))
    {
        LogPrintf("Failed to install Player data archive: %s!", archivePath.c_str());
        return false;
    }
    return true;
}

ArchiveFileSystemHandler* GetPlayerDataArchiveHandler()
{
    // Only this file installs a data archive, always an archive handler.
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? static_cast<ArchiveFileSystemHandler*>(fileSystem->GetDataArchiveHandler())
                                 : nullptr;
}
