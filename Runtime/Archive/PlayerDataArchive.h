#pragma once
// The player's data folder shipped as one archive file, "data.moxel3d", inside the data folder.
// Installing it gives the file system a handler for the archive and makes a chain that asks the
// archive first and the disk second its default handler, so every path that no mounted handler
// claims, the data folder's included, is read from the archive when the archive holds it, even
// when a loose file of the same name exists, and from the disk otherwise. Handlers mounted before
// or after still take precedence. Main thread, start-up only; the file system owns and destroys
// both handlers.

#include "Runtime/Core/Containers/String.h"

class ArchiveFileSystemHandler;

// Installs the archive at archivePath (normally the data folder joined with "data.moxel3d"),
// serving its nodes under dataFolder. False, with a console message, when the file is missing
// (nothing is installed) or cannot be mounted (the handlers stay installed and serve the disk).
// A second call installs nothing new and fails to mount the same archive again.
bool LoadPlayerDataArchive(const core::string& dataFolder, const core::string& archivePath);

// The data archive's handler once installed, else null.
ArchiveFileSystemHandler* GetPlayerDataArchiveHandler();
