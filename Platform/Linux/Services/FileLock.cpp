#include "Platform/Linux/Services/FileLock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/Linux/Services/Sha1HexString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

core::string GetLockFileName(const core::string& gameDataFolder)
{
    char resolved[PATH_MAX];
    const char* key =
        realpath(gameDataFolder.c_str(), resolved) != nullptr ? resolved : gameDataFolder.c_str();
    const core::string digest = Sha1HexString(key, std::strlen(key));
    return ConcatStrings("Lock-", core::string(digest.c_str(), 16));
}

FileLock::FileLock(const core::string& folder, const core::string& gameDataFolder)
    : m_Path(AppendPathName(folder, GetLockFileName(gameDataFolder))), m_Descriptor(-1)
{
    m_Descriptor = open(m_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_Descriptor < 0)
        LogPrintf("Error opening %s: %s\n", m_Path.c_str(), strerror(errno));
}

FileLock::~FileLock()
{
    if (m_Descriptor < 0)
        return;
    flock(m_Descriptor, LOCK_UN | LOCK_NB);
    close(m_Descriptor);
}

bool FileLock::IsLockedByAnotherInstance()
{
    if (m_Descriptor < 0)
        return false;
    if (flock(m_Descriptor, LOCK_EX | LOCK_NB) == 0)
        return false;
    if (errno != EWOULDBLOCK)
        LogPrintf("Error acquiring lock on %s: %s\n", m_Path.c_str(), strerror(errno));
    return true;
}
