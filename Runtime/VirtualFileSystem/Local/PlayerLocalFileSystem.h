#pragma once
// The local handler the player runs with: the POSIX handler whose bindings take the letter case
// the names have on disk (so paths behave case-insensitively), whose data folder is the player's
// data folder, and whose per-user folders follow the XDG base directories. It refuses recursive
// deletion. Create it with MOXEL_NEW under kMemFile and hand it to CreateFileSystem.

#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

class PlayerLocalFileSystem : public LocalFileSystemPosix
{
public:
    // Binds to this handler, then rewrites the entry's path to the case found on disk.
    void BindEntry(FileEntry& entry) override;
    // Returns false and deletes nothing; the entry's error is left as it was.
    bool DeleteRecursive(FileEntry& entry) override;

    core::string GetDataFolder() override;
    core::string GetUserCacheFolder() override;
    core::string GetUserDataFolder() override;
    core::string GetUserConfigFolder() override;
};
