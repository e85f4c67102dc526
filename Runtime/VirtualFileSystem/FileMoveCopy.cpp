#include "Runtime/VirtualFileSystem/FileMoveCopy.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
constexpr std::uint64_t kCopyBufferSize = 64 * 1024;

constexpr const char* kCleanupFailed =
    "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
constexpr const char* kRollbackFailed = "Error while rolling data back after failed file move operation from "
                                        "'%s' to '%s'. Backup is located at '%s'";
constexpr const char* kBackupNotDeleted =
    "Unable to delete backup after file move operation from '%s' to '%s'.";

// The rollback reports are errors that also carry the 0x10 mode bit.
constexpr int kRollbackReportMode = kLogModeRegistrationError;

// The paths a copy created (they did not exist before it), outermost first and each only once:
// a folder the copy made is listed without its items. Deleting them recursively removes all
// the copy made and nothing that was at the destination before.
using CreatedPaths = dynamic_array<core::string>;

bool SameHandlers(const FileEntry& a, const FileEntry& b)
{
    return a.owner == b.owner && a.io == b.io;
}

void Report(const core::string& message, int mode)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, mode, 0, 0, 0);
}

void NoteIfCreated(FileEntry& destination, bool existedBefore, CreatedPaths* created)
{
    if (created != nullptr && !existedBefore && destination.Exists())
        created->push_back(core::string(destination.GetPath(), kMemTempAlloc));
}

// Streams the file through one buffer; the destination is created (or truncated) by opening it.
bool StreamFile(FileEntry& source, FileEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kFileRead, 0) || !writer.Open(destination, kFileWrite, 0))
        return false;

    const std::uint64_t length = reader.GetFileLength();
    std::uint64_t total = 0;
    bool writeFailed = false;
    if (length > 0)
    {
        const std::uint64_t bufferSize = length < kCopyBufferSize ? length : kCopyBufferSize;
        void* buffer = MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<size_t>(bufferSize));
        if (buffer == nullptr)
            return false;
        while (total < length)
        {
            const std::uint64_t remaining = length - total;
            std::uint64_t got = 0;
            if (!reader.Read(remaining < bufferSize ? remaining : bufferSize, buffer, &got) || got == 0)
                break;
            std::uint64_t written = 0;
            // A short write leaves a gap in the copy, so it fails the copy like a refused one.
            if (!writer.Write(got, buffer, &written) || written != got)
            {
                writeFailed = true;
                break;
            }
            total += written;
        }
        MOXEL_FREE(kMemTempAlloc, buffer);
    }
    // Closing flushes what the destination still buffers; a full disk shows up here.
    const bool closed = writer.Close();
    return closed && !writeFailed && total == length;
}

bool CopyEntry(FileEntry& source, FileEntry& destination, std::uint32_t flags, CreatedPaths* created);

bool CopyDirectory(FileEntry& source, FileEntry& destination, std::uint32_t flags, CreatedPaths* created)
{
    dynamic_array<DirectoryEntry> items(kMemTempAlloc);
    std::uint64_t context = 0;
    // A listing that failed must fail the copy: taken as complete, the move would go on to delete
    // the items it missed.
    if (!source.owner->Enumerate(source, items, false, &context, 0))
        return false;

    const bool existed = created != nullptr && destination.Exists();
    destination.owner->CreateDirectory(destination); // it may exist already
    NoteIfCreated(destination, existed, created);
    // Inside a folder this copy made every item is new and goes with the folder.
    CreatedPaths* itemsCreated = existed ? created : nullptr;

    core::string itemDestination(kMemTempAlloc);
    for (const DirectoryEntry& item : items)
    {
        FileEntry from;
        from.Init(item.path, source.owner);
        itemDestination.assign(destination.GetPath());
        itemDestination.append(1, '/').append(FileEntry::GetLastPathComponent(item.path));
        FileEntry to;
        to.Init(itemDestination.c_str(), destination.owner);
        if (!CopyEntry(from, to, flags, itemsCreated))
            return false;
    }
    return true;
}

bool CopyFileItem(FileEntry& source, FileEntry& destination, std::uint32_t flags, CreatedPaths* created)
{
    if ((flags & kCopySkipExisting) != 0 && destination.Exists())
        return true;
    const bool existed = created != nullptr && destination.Exists();
    const bool copied = SameHandlers(source, destination) ? source.owner->CopyFile(source, destination)
                                                          : StreamFile(source, destination);
    NoteIfCreated(destination, existed, created);
    return copied;
}

bool CopyEntry(FileEntry& source, FileEntry& destination, std::uint32_t flags, CreatedPaths* created)
{
    if (source.owner == nullptr || destination.owner == nullptr)
        return false;
    if ((flags & kMoveOverwrite) != 0)
        destination.owner->Delete(destination, true);
    if (source.owner->IsDirectory(source))
        return CopyDirectory(source, destination, flags, created);
    return CopyFileItem(source, destination, flags, created);
}

// Deletes what a copy created, newest first, and reports when something of it stays.
void RemoveCreated(FileEntry& source, FileEntry& destination, const CreatedPaths& created)
{
    bool removed = destination.owner != nullptr;
    for (size_t i = created.size(); removed && i > 0; --i)
    {
        FileEntry item;
        item.Init(created[i - 1].c_str(), destination.owner);
        removed = item.Delete(true);
    }
    if (!removed)
        Report(FormatString(kCleanupFailed, source.GetPath(), destination.GetPath()), kLogModeError);
}
} // namespace

bool FileEntry::MoveWithin(FileEntry& destination)
{
    return owner != nullptr && owner->Move(*this, destination);
}

bool FileEntry::CopyTo(FileEntry& destination, std::uint32_t flags)
{
    return CopyEntry(*this, destination, flags, nullptr);
}

bool FileEntry::CopyThenDelete(FileEntry& destination, std::uint32_t flags)
{
    CreatedPaths created(kMemTempAlloc);
    if (!CopyEntry(*this, destination, flags, &created))
    {
        RemoveCreated(*this, destination, created);
        return false;
    }

    if (!IsDirectory())
    {
        if (Delete(false))
            return true;
        RemoveCreated(*this, destination, created);
        return false;
    }

    // The tree is first renamed aside so that it disappears at once; a deletion that stops half
    // way then leaves no half source behind under the original name.
    FileEntry aside(AppendPathNameExtension(core::string(path, kMemTempAlloc), core::string("tmp")).c_str());
    bool movedAside = false;
    if (SameHandlers(aside, *this))
        movedAside = MoveWithin(aside);
    else
        error = kFileErrorCrossHandler;
    if (!movedAside)
    {
        if (error != kFileErrorNotSupported && error != kFileErrorCrossHandler)
        {
            RemoveCreated(*this, destination, created);
            return false;
        }
        aside = *this; // the handler cannot rename there: the tree is deleted in place
    }
    if (aside.Delete(true))
        return true;

    // Put back from the complete copy whatever the failed deletion removed.
    error = aside.error;
    if (!CopyEntry(destination, *this, kCopySkipExisting, nullptr))
        Report(FormatString(kRollbackFailed, path, destination.GetPath(), destination.GetPath()),
               kRollbackReportMode);
    return false;
}

bool FileEntry::MoveTo(FileEntry& destination, std::uint32_t flags)
{
    if (owner == nullptr || destination.owner == nullptr)
        return false;
    if (SameHandlers(*this, destination))
    {
        if (owner->Move(*this, destination))
            return true;
    }
    else
    {
        error = kFileErrorCrossHandler;
    }
    // The handler's own move failed for a real reason; copying would most likely fail the same way.
    if (error != kFileErrorNotSupported && error != kFileErrorCrossHandler)
        return false;

    FileEntry backup;
    bool hasBackup = false;
    if ((flags & kMoveKeepBackup) != 0 && (flags & kMoveOverwrite) == 0 && destination.Exists())
    {
        backup.SetPath(
            AppendPathNameExtension(core::string(destination.path, kMemTempAlloc), core::string("bak"))
                .c_str());
        if (!SameHandlers(backup, destination))
        {
            destination.error = kFileErrorCrossHandler;
            return false;
        }
        if (!destination.MoveWithin(backup))
            return false;
        backup.SetFileFlags(11, 3);
        hasBackup = true;
    }

    if (CopyThenDelete(destination, flags))
    {
        if (hasBackup && !backup.Delete(true))
            Report(FormatString(kBackupNotDeleted, path, destination.path), kLogModeError);
        return true;
    }
    if (hasBackup)
    {
        bool restored = false;
        if (SameHandlers(backup, destination))
            restored = backup.MoveWithin(destination);
        else
            backup.error = kFileErrorCrossHandler;
        if (!restored)
            Report(FormatString(kRollbackFailed, path, destination.path, backup.path), kRollbackReportMode);
    }
    return false;
}
