#include "Runtime/Utilities/TemporaryFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// A fresh random GUID repeats an existing name with negligible probability, so a few draws only
// fail when something else is wrong (no random source, a handler that claims every name exists).
constexpr int kUniqueNameAttempts = 16;

// base + a new GUID's text. False when the kernel gave no random bytes: the zero GUID's text is
// a name anyone can guess.
bool DrawName(const core::string& base, core::string& out)
{
    GUID guid;
    if (!CreateGUID(&guid))
        return false;
    out = base;
    out += GUIDToString(guid);
    return true;
}

core::string FindUnusedFileName(const core::string& base)
{
    core::string candidate(base.get_memory_label());
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt)
    {
        if (DrawName(base, candidate) && !PathIsFileCreated(candidate))
            return core::string(candidate, kMemString);
    }
    ReportLogMessage(
        FormatString("Could not find an unused file name starting with '%s'", base.c_str()).c_str(), 0,
        __FILE__, __LINE__, kLogModeError, 0, 0, 0);
    return core::string();
}

// Creates an empty file only when nothing of that name exists. On the local disk the check and
// the creation are one system call, so a file that appears meanwhile is never truncated.
bool CreateNewFile(FileEntry& entry)
{
    FileSystem* fileSystem = GetFileSystem();
    if (entry.owner == nullptr || fileSystem == nullptr)
        return false;
    if (entry.owner == fileSystem->GetLocalHandler())
    {
        const int descriptor = open(entry.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        close(descriptor);
        return true;
    }
    return !entry.Exists() && entry.CreateFile();
}
} // namespace

core::string CreateTemporaryCacheDirectory(const core::string& prefix, std::uint64_t attempts)
{
    core::string candidate(prefix.get_memory_label());
    for (std::uint64_t attempt = 0; attempt < attempts; ++attempt)
    {
        if (!DrawName(prefix, candidate))
            continue;
        FileEntry entry(candidate.c_str());
        if (entry.Exists())
        {
            ReportLogMessage(FormatString("Temporary cache directory '%s' exists", candidate.c_str()).c_str(),
                             0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
            continue;
        }
        // mkdir fails on an existing name, so a folder that appears meanwhile is not taken over.
        if (entry.CreateDirectory())
            return candidate;
        ReportLogMessage(
            FormatString("Failed to create temporary cache directory '%s'", candidate.c_str()).c_str(), 0,
            __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
    }
    return core::string();
}

core::string GetUniquePathWithPrefix(const core::string& prefix)
{
    return FindUnusedFileName(prefix);
}

core::string GetUniqueFileNameInFolder(const core::string& folder)
{
    // The GUID is a name of its own inside the folder.
    core::string base(folder, kMemString);
    if (!base.empty() && base.back() != '/')
        base += '/';
    return FindUnusedFileName(base);
}

core::string GetUniqueTempPath()
{
    core::string folder = GetCurrentDirectory();
    if (folder.empty())
        folder = GetUserCacheFolderPath();
    if (folder.empty())
    {
        ErrorString(
            "No folder is known for temporary files: neither a current folder nor a user cache folder");
        return core::string();
    }
    return GetUniquePathWithPrefix(AppendPathName(folder, core::string("Temp/MoxelTempFile-")));
}

bool IsFolderWritable(const core::string& folder)
{
    const core::string name = GetUniquePathWithPrefix(AppendPathName(folder, core::string("MoxelTempFile-")));
    if (name.empty())
        return false;
    FileEntry entry(name.c_str());
    const bool created = CreateNewFile(entry);
    // Only the probe this call made goes; a file that was there already is someone else's.
    if (created)
        entry.Delete(false);
    return created;
}
