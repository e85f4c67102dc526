#include "Runtime/Utilities/FileUtilitiesMove.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
constexpr std::uint64_t kCopyChunkSize = 64 * 1024;

void ReportMoveError(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}

// Streams the source's bytes into the destination through their own handlers.
bool CopyFileContents(FileEntry& source, FileEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kFileRead, 0) || !writer.Open(destination, kFileWrite, 0))
        return false;

    const std::uint64_t length = source.GetSize();
    void* buffer = MOXEL_MALLOC(kMemFile, static_cast<size_t>(kCopyChunkSize));
    if (buffer == nullptr)
        return false;
    bool ok = true;
    for (std::uint64_t offset = 0; ok && offset < length; offset += kCopyChunkSize)
    {
        const std::uint64_t chunk = length - offset < kCopyChunkSize ? length - offset : kCopyChunkSize;
        std::uint64_t got = 0;
        std::uint64_t written = 0;
        ok = reader.ReadAt(offset, chunk, buffer, &got) && got == chunk &&
             writer.Write(chunk, buffer, &written) && written == chunk;
    }
    MOXEL_FREE(kMemFile, buffer);
    // Closing flushes what the stream still buffers; a full disk shows up here.
    return writer.Close() && ok;
}

// Copies, then deletes the source. When the source cannot be deleted the copy goes again, so the
// item is in exactly one place afterwards.
bool CopyThenDelete(FileEntry& source, FileEntry& destination)
{
    if (!CopyFileContents(source, destination))
    {
        if (destination.Exists())
            destination.Delete(false);
        return false;
    }
    if (source.Delete(false))
        return true;
    destination.Delete(false);
    return false;
}
} // namespace

bool MoveEntryReplacing(FileEntry& source, FileEntry& destination)
{
    if (source.owner == nullptr || destination.owner == nullptr || !source.Exists())
        return false;
    if (source.Move(destination))
        return true;
    const bool acrossHandlers = source.error == kFileErrorCrossHandler;
    const bool destinationExists = destination.Exists();
    if (!acrossHandlers && !destinationExists)
        return false;
    // Only a file is replaced: setting a folder aside would end with deleting all it holds.
    if (destinationExists && destination.IsDirectory())
        return false;

    core::string backupPath(destination.GetPath());
    backupPath += ".bak";
    FileEntry backup(backupPath.c_str());
    if (destinationExists && !destination.Move(backup))
        return false;

    const bool moved = acrossHandlers ? CopyThenDelete(source, destination) : source.Move(destination);
    if (moved)
    {
        if (destinationExists && !backup.Delete(false))
            ReportMoveError(
                FormatString("Unable to delete backup after file move operation from '%s' to '%s'.",
                             source.GetPath(), destination.GetPath()));
        return true;
    }
    if (destinationExists && !backup.Move(destination))
        ReportMoveError(
            FormatString("Error while rolling data back after failed file move operation from '%s' to "
                         "'%s'. Backup is located at '%s'",
                         source.GetPath(), destination.GetPath(), backup.GetPath()));
    return false;
}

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
