#include "Runtime/Utilities/GlobalPreferences.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/Services/XdgFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerPrefsStore.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Plain POSIX file calls until the runtime's file helpers are available here.
namespace PrefsFile
{
bool Exists(const core::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool Rename(const core::string& from, const core::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

// Held for one read-change-write of the preferences. The lock lives on a file of its own because
// the preferences file is replaced by rename, which would leave a lock on it behind on the old file.
class WriteLock
{
public:
    explicit WriteLock(const core::string& prefsPath)
    {
        const core::string lockPath = ConcatStrings(prefsPath.c_str(), ".lock");
        m_Descriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_Descriptor < 0)
            return;
        int result;
        do
            result = flock(m_Descriptor, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0)
        {
            close(m_Descriptor);
            m_Descriptor = -1;
        }
    }
    ~WriteLock()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool IsHeld() const { return m_Descriptor >= 0; }

private:
    int m_Descriptor = -1;
};

} // namespace PrefsFile

// Empty when there is no configuration folder (reported by the folder lookup).
core::string GetGlobalPrefsPath()
{
    const core::string folder = GetXdgUserFolder("XDG_CONFIG_HOME", ".config", true);
    if (folder.empty())
        return folder;
    return AppendPathName(folder, core::string("global.prefs"));
}
} // namespace

core::string GetGlobalPrefString(const char* key)
{
    const core::string path = GetGlobalPrefsPath();
    PlayerPrefsStore store;
    if (path.empty() || !store.ReadFromFile(path.c_str()))
        return core::string();
    return store.GetString(core::string(key), core::string());
}

bool GetGlobalPrefBool(const char* key, bool defaultValue)
{
    const core::string value = GetGlobalPrefString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetGlobalPrefString(const char* key, const core::string& value)
{
    const core::string path = GetGlobalPrefsPath();
    if (path.empty())
        return;
    // Without the lock (no configuration folder) the file could not be written either.
    PrefsFile::WriteLock lock(path);
    if (!lock.IsHeld())
        return;

    PlayerPrefsStore store;
    if (!store.ReadFromFile(path.c_str()) && PrefsFile::Exists(path))
    {
        // Replacing a file that does not read would lose every key in it.
        const core::string backup = ConcatStrings(path.c_str(), ".bak");
        if (!PrefsFile::Rename(path, backup))
        {
            const core::string message = FormatString(
                "The preferences file %s cannot be read nor moved aside (%s); %s was not stored.",
                path.c_str(), std::strerror(errno), key != nullptr ? key : "");
            ErrorString(message.c_str());
            return;
        }
        const core::string message = FormatString(
            "The preferences file %s could not be read; it was kept as %s and a new one started.",
            path.c_str(), backup.c_str());
        WarningString(message.c_str());
    }
    store.SetString(core::string(key), value);
    store.WriteToFile(path.c_str());
}

void SetGlobalPrefBool(const char* key, bool value)
{
    SetGlobalPrefString(key, core::string(value ? "yes" : "no"));
}
