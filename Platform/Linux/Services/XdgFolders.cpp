#include "Platform/Linux/Services/XdgFolders.h"

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// An empty value would turn the folder into a path relative to whatever the working directory is.
const char* GetNonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The cache of one folder: the first non-empty lookup, kept for the process. The lock keeps two
// first callers on different threads from writing the string at the same time.
core::string GetCachedXdgUserFolder(core::string& cache, Mutex& mutex, const char* variable,
                                    const char* fallback)
{
    Mutex::AutoLock lock(mutex);
    if (cache.empty())
        cache = GetXdgUserFolder(variable, fallback, true);
    return core::string(cache, kMemString);
}
} // namespace

core::string GetXdgUserFolder(const char* variable, const char* fallback, bool appendProductFolder)
{
    const core::string product(kUserProductFolderName, kMemString);
    // The base-directory rules make a relative value invalid: it would follow the working folder.
    const char* value = GetNonEmptyEnvironment(variable);
    if (value != nullptr && value[0] == '/')
        return AppendPathName(core::string(value, kMemString), product);

    const char* home = GetNonEmptyEnvironment("HOME");
    if (home == nullptr)
    {
        ErrorString("Can't get home directory!");
        return core::string(kMemString);
    }
    core::string folder = AppendPathName(core::string(home, kMemString), core::string(fallback, kMemString));
    if (appendProductFolder)
        folder = AppendPathName(folder, product);
    return folder;
}

core::string GetUserConfigFolder()
{
    static Mutex s_Mutex;
    static core::string s_Folder(kMemString);
    return GetCachedXdgUserFolder(s_Folder, s_Mutex, "XDG_CONFIG_HOME", ".config");
}

core::string GetUserCacheFolder()
{
    static Mutex s_Mutex;
    static core::string s_Folder(kMemString);
    return GetCachedXdgUserFolder(s_Folder, s_Mutex, "XDG_CACHE_HOME", ".cache");
}
