#pragma once
// The player's data folder shipped as one archive file, "data.moxel3d", inside the data folder.
// Installing it puts a chain in front of the local handler that asks the data archive first and
// the disk second, so every path of the data folder that the archive holds is read from it, even
// when a loose file of the same name exists, and every other path from the disk.
//
// The chain is mounted as the file system's first handler, so it must be installed before
// anything else is mounted (the player's start-up does so); handlers mounted later still take
// precedence over it. Main thread, start-up only. The runtime's clean-up uninstalls it before
// the file system is destroyed.

#include "Runtime/Core/Containers/String.h"

class ArchiveFileSystemHandler;

// Installs the archive at archivePath (normally the data folder joined with "data.moxel3d"),
// serving its nodes under dataFolder. False, with a console message, when the file is missing
// (nothing is installed) or cannot be mounted (the handlers stay installed and serve the disk).
// A second call installs nothing new and fails to mount the same archive again.
bool LoadPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath);

// Unmounts and destroys what LoadPlayerDataArchive installed; nothing when nothing is.
void UnloadPlayerDataArchive();

// The data archive's handler while installed, else null.
ArchiveFileSystemHandler* GetPlayerDataArchiveHandler();
