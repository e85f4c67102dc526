#pragma once
// The single-instance lock of one game: an exclusive advisory lock (flock) on a file in the
// player-prefs folder. A second player of the same game sees it held and stops. The lock file's
// name carries a key of the game's data folder, because the lock is taken before the player
// settings name the game: without the key every game would share the "unknown" folder's lock.
// The file is opened for this process only (close-on-exec, so launched programs never inherit the
// lock; no links followed; mode 0600). The lock lives as long as the object, or until the process
// ends. Main thread.

#include "Runtime/Core/Containers/String.h"

class FileLock
{
public:
    // Creates or opens folder/"Lock-<key>", the key being 16 hex digits of the SHA-1 of the data
    // folder's real path (the path as given when it cannot be resolved). Prints
    // "Error opening <path>: <reason>" and holds no file when that fails.
    FileLock(const core::string& folder, const core::string& gameDataFolder);
    virtual ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries to take the lock without waiting: false when this process holds it now (or there is no
    // file to lock), true when another process holds it. A failure other than the lock being held
    // prints "Error acquiring lock on <path>: <reason>" and also answers true.
    bool IsLockedByAnotherInstance();

    const core::string& GetPath() const { return m_Path; }

private:
    core::string m_Path;
    int m_Descriptor;
};

// The name of the lock file for a game's data folder, "Lock-" and the key.
core::string GetLockFileName(const core::string& gameDataFolder);
