#include "Runtime/Utilities/FileUtilitiesMove.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
void ReportMoveError(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}
} // namespace

bool MoveReplaceFile(const core::string& from, const core::string& to)
{
    if (PathIsDirectoryCreated(from))
    {
        ReportMoveError(FormatString("Path %s is a directory", from.c_str()));
        return false;
    }
    FileEntry source(PathToAbsolutePath(from).c_str());
    FileEntry destination(PathToAbsolutePath(to).c_str());
    return MoveEntryReplacing(source, destination);
}

bool MoveFileOrDirectory(const core::string& from, const core::string& to)
{
    const core::string absoluteTo = PathToAbsolutePath(to);
    const core::string folder = DeleteLastPathNameComponent(absoluteTo);
    if (!folder.empty() && !PathIsDirectoryCreated(folder))
        return false;
    if (from != to && PathIsDirectoryCreated(to))
        return false;
    FileEntry source(PathToAbsolutePath(from).c_str());
    FileEntry destination(absoluteTo.c_str());
    return MoveEntryReplacing(source, destination);
}
