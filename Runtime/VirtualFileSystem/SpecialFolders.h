#pragma once
// The folders the local handlers report: where the application and its data lie, the per-user
// configuration, data and cache folders, and the free space of a disk. The handler classes answer
// their special-folder queries with these.
//
// Two sets of answers exist. The plain POSIX handler keeps its data in "Data" beside the
// executable and its per-user folders under $HOME/.config/moxel3d, computed on every call. The
// player's handler uses the player's data folder (the executable's name without extension plus
// "_Data") and the XDG folders; those are computed once and kept for the process. Any thread may
// ask; the kept values are written under a lock.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// The folder that holds the executable named by applicationFolder (the executable's path).
core::string GetApplicationContentsFolderOf(const core::string& applicationFolder);
// "Data" in the folder that holds the executable.
core::string GetPosixDataFolderOf(const core::string& applicationFolder);
// The executable's path without its extension followed by "_Data" when that folder exists, else
// "Data" in the folder that holds the executable.
core::string ComputePlayerDataFolder(const core::string& applicationFolder);
// "Managed" inside a data folder.
core::string GetManagedFolderOf(const core::string& dataFolder);

// ComputePlayerDataFolder of the file system's stored application folder, computed on the first
// call that has an application folder and then kept.
core::string GetPlayerDataFolder();

// $HOME/.config/moxel3d, created (mode 0700, the last level only) with the console line
// "Creating user config folder: %s" when missing; empty without HOME. Computed on every call.
core::string GetPosixUserConfigFolder();
// "Caches" inside userDataFolder, created when missing; empty when userDataFolder is empty.
core::string GetPosixUserCacheFolder(const core::string& userDataFolder);
// $XDG_DATA_HOME/moxel3d, else $HOME/.local/share/moxel3d. The first non-empty answer is kept;
// without HOME the lookup reports "Can't get home directory!" and the empty answer is not kept.
core::string GetPlayerUserDataFolder();

// The bytes available to an unprivileged user on the disk that holds path. On failure the console
// gets "statvfs failed with errno=%d; path was %s", bytes stays unchanged and the result is false.
bool GetLocalAvailableDiskSpace(const char* path, std::uint64_t* bytes);
