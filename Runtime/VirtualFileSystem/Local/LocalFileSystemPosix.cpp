#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileErrors.h"

namespace
{
constexpr std::uint64_t kCopyBufferSize = 65536;
constexpr size_t kCanonicalPathBufferSize = 4096;

FILE* StreamOf(const FileEntry& entry)
{
    return static_cast<FILE*>(entry.nativeHandle);
}

const char* OpenModeString(FilePermission mode)
{
    if (mode < 0)
        return "wbe";
    // Every file is opened close-on-exec ('e'): a launched program must not inherit the engine's
    // files, nor keep a lock taken on one alive after the engine lets it go or exits.
    switch (mode)
    {
    case kFileRead:
        return "rbe";
    case kFileWrite:
        return "wbe";
    case kFileAppend:
        return "abe";
    default:
        return "r+be";
    }
}

int SeekOriginOf(FileOrigin origin)
{
    if (origin == kFileCurrent)
        return SEEK_CUR;
    if (origin == kFileEnd)
        return SEEK_END;
    return SEEK_SET;
}

// A stream whose error indicator is set counts as an access failure; the indicator stays set for
// as long as the file is open.
std::int32_t StreamErrorCode(FILE* stream)
{
    return TranslateErrno(std::ferror(stream) != 0 ? 1 : 0);
}

// Seeks for a positioned transfer. An offset the stream cannot reach fails the transfer instead
// of letting it run at whatever position the stream had.
bool SeekForTransfer(FileEntry& entry, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
    {
        entry.error = TranslateErrno(EINVAL);
        return false;
    }
    if (fseeko64(StreamOf(entry), static_cast<off64_t>(offset), SEEK_SET) != 0)
    {
        entry.error = TranslateErrno(errno);
        return false;
    }
    return true;
}

// Binds child to path through the file system, or to handler when no file system serves it.
void BindChild(FileEntry& child, const char* path, FileSystemHandler* handler)
{
    child.SetPath(path);
    if (child.owner == nullptr)
        child.Init(path, handler);
}

bool StatPath(const char* path, struct stat64& info)
{
    return stat64(path, &info) == 0;
}
} // namespace

LocalFileSystemPosix::LocalFileSystemPosix() : m_HomeDirectory(kMemString) {}

LocalFileSystemPosix::~LocalFileSystemPosix() = default;

bool LocalFileSystemPosix::Open(FileEntry& entry, FilePermission mode, std::uint32_t)
{
    FILE* stream = fopen64(entry.path, OpenModeString(mode));
    if (stream == nullptr && mode == kFileReadWrite)
        stream = fopen64(entry.path, "w+be");
    const int openErrno = errno;
    if (stream != nullptr && mode == kFileAppend)
        fseeko64(stream, 0, SEEK_END);
    entry.nativeHandle = stream;
    entry.owner = this;
    entry.io = this;
    entry.error = stream != nullptr ? kFileErrorNone : TranslateErrno(openErrno);
    return entry.error == kFileErrorNone;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                                  std::uint64_t* bytesRead)
{
    if (StreamOf(entry) == nullptr)
        return false;
    if (!SeekForTransfer(entry, offset))
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), StreamOf(entry));
    if (bytesRead != nullptr)
        *bytesRead = got;
    entry.error = StreamErrorCode(StreamOf(entry));
    return entry.error == kFileErrorNone;
}

bool LocalFileSystemPosix::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    if (StreamOf(entry) == nullptr)
        return false;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), StreamOf(entry));
    if (bytesRead != nullptr)
        *bytesRead = got;
    entry.error = StreamErrorCode(StreamOf(entry));
    return entry.error == kFileErrorNone && got > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size,
                                   const void* data, std::uint64_t* written)
{
    if (StreamOf(entry) == nullptr)
        return false;
    if (!SeekForTransfer(entry, offset))
    {
        if (written != nullptr)
            *written = 0;
        return false;
    }
    return Write(entry, size, data, written);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, std::uint64_t size, const void* data,
                                 std::uint64_t* written)
{
    if (StreamOf(entry) == nullptr)
        return false;
    const size_t put = std::fwrite(data, 1, static_cast<size_t>(size), StreamOf(entry));
    if (written != nullptr)
        *written = put;
    entry.error = StreamErrorCode(StreamOf(entry));
    return entry.error == kFileErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    entry.error = kFileErrorNone;
    entry.nativeHandle = nullptr;
    if (std::fclose(stream) != 0)
        entry.error = TranslateErrno(errno);
    return entry.error == kFileErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin)
{
    if (StreamOf(entry) == nullptr)
        return false;
    return fseeko64(StreamOf(entry), offset, SeekOriginOf(origin)) == 0;
}

std::uint64_t LocalFileSystemPosix::Tell(FileEntry& entry)
{
    if (StreamOf(entry) == nullptr)
        return 0;
    const off64_t position = ftello64(StreamOf(entry));
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

bool LocalFileSystemPosix::Truncate(FileEntry& entry, std::uint64_t size)
{
    if (size > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    return truncate64(entry.path, static_cast<off64_t>(size)) == 0;
}

std::uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    struct stat64 info;
    if (!StatPath(entry.path, info))
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return core::string(path, kMemString);
    if (path != nullptr && path[0] == '~')
    {
        core::string result = GetHomeDirectory();
        result.append(path + 1);
        return result;
    }
    return LocalFileSystemHandler::ToAbsolute(path);
}

core::string LocalFileSystemPosix::GetHomeDirectory()
{
    Mutex::AutoLock lock(m_HomeDirectoryMutex);
    if (m_HomeDirectory.empty())
    {
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] != '\0')
        {
            m_HomeDirectory.assign(home);
        }
        else
        {
            // getpwuid_r: the plain form's static record may be overwritten by another thread.
            char buffer[16384];
            struct passwd record;
            struct passwd* found = nullptr;
            if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
                found->pw_dir != nullptr)
                m_HomeDirectory.assign(found->pw_dir);
        }
    }
    return core::string(m_HomeDirectory.c_str(), m_HomeDirectory.size(), kMemString);
}

bool LocalFileSystemPosix::RewritePath(FileEntry& entry, core::string& out)
{
    core::string path(entry.path, kMemString);
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    size_t length = path.size();
    while (length > 0 && path[length - 1] == '/')
        --length;
    if (length == 0)
        return false;
    size_t slash = length;
    while (slash > 0 && path[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    out = core::string(path.c_str(), slash - 1, kMemString);
    return true;
}

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat64 info;
    return StatPath(entry.path, info) && S_ISDIR(info.st_mode);
}

std::uint32_t LocalFileSystemPosix::GetFileFlags(FileEntry&)
{
    return 0;
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    struct stat64 info;
    return lstat64(entry.path, &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetLastModified(FileEntry& entry)
{
    struct stat64 info;
    if (!StatPath(entry.path, info))
        return DateTime();
    return DateTimeFromUnixSeconds(static_cast<std::int64_t>(info.st_mtime));
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    struct stat64 info;
    if (!StatPath(entry.path, info))
        return false;
    if (S_ISDIR(info.st_mode))
    {
        dynamic_array<DirectoryEntry> items(kMemDynamicArray);
        std::uint64_t context = 0;
        Enumerate(entry, items, false, &context, 0);
        for (const DirectoryEntry& item : items)
        {
            FileEntry child;
            BindChild(child, item.path, this);
            if (child.owner != nullptr && child.owner->IsLocked(child))
                return true;
        }
        return false;
    }

    FileEntry probe(entry);
    probe.nativeHandle = nullptr;
    if (!Open(probe, kFileRead, 0))
        return true;
    const int descriptor = fileno(StreamOf(probe));
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    flock(descriptor, LOCK_UN | LOCK_NB);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    FILE* stream = fopen64(entry.path, "we");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    return mkdir(entry.path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    if (!IsDirectory(entry))
        return unlink(entry.path) == 0;

    // A link to a directory is removed as a link: following it would empty its target.
    const bool isLink = IsSymLink(entry);
    if (recursive && !isLink)
    {
        dynamic_array<DirectoryEntry> items(kMemDynamicArray);
        std::uint64_t context = 0;
        Enumerate(entry, items, false, &context, 0);
        for (const DirectoryEntry& item : items)
        {
            FileEntry child;
            BindChild(child, item.path, this);
            if (child.owner != nullptr)
                child.owner->Delete(child, true);
        }
    }
    if (isLink)
        return unlink(entry.path) == 0;
    return rmdir(entry.path) == 0;
}

bool LocalFileSystemPosix::Canonicalize(FileEntry& entry, FileEntry& out)
{
    char resolved[kCanonicalPathBufferSize];
    if (realpath(entry.path, resolved) == nullptr)
        return false;
    out.SetPath(resolved);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, FileLockMode mode)
{
    if (mode == kFileUnlock)
    {
        if (StreamOf(entry) == nullptr)
            return false;
        if (flock(fileno(StreamOf(entry)), LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    return LockOpenStream(entry, mode);
}

bool LocalFileSystemPosix::LockOpenStream(FileEntry& entry, FileLockMode mode)
{
    const bool openedHere = StreamOf(entry) == nullptr;
    if (openedHere && !Open(entry, kFileReadWrite, 1))
        return false;
    if (flock(fileno(StreamOf(entry)), static_cast<int>(mode) | LOCK_NB) == 0)
        return true;
    // A stream the caller opened stays the caller's: only the one opened for the lock goes.
    if (openedHere)
        Close(entry);
    return false;
}

bool LocalFileSystemPosix::CopyFile(FileEntry& source, FileEntry& destination)
{
    // Opening the destination for writing truncates it; when it is the source itself (the same
    // path, another spelling or a hard link) that would destroy the data to be copied.
    struct stat64 sourceInfo;
    struct stat64 destinationInfo;
    if (StatPath(source.path, sourceInfo) && StatPath(destination.path, destinationInfo) &&
        sourceInfo.st_dev == destinationInfo.st_dev && sourceInfo.st_ino == destinationInfo.st_ino)
    {
        core::string message =
            FormatString("Cannot copy '%s' onto itself ('%s').", source.path, destination.path);
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        return false;
    }

    FileAccessor reader;
    FileAccessor writer;
    if (!reader.OpenPath(source.path, kFileRead, 0))
        return false;
    if (!writer.OpenPath(destination.path, kFileWrite, 0))
        return false;
    const std::uint64_t length = reader.GetFileLength();
    if (length == 0)
        return true;

    const std::uint64_t bufferSize = length < kCopyBufferSize ? length : kCopyBufferSize;
    void* buffer = MOXEL_MALLOC(kMemTempAlloc, static_cast<size_t>(bufferSize));
    std::uint64_t total = 0;
    bool writeFailed = false;
    for (;;)
    {
        std::uint64_t got = 0;
        if (!reader.Read(bufferSize, buffer, &got))
            break;
        std::uint64_t put = 0;
        if (!writer.Write(got, buffer, &put))
        {
            writeFailed = true;
            break;
        }
        total += put;
        if (total == length)
            break;
    }
    bool result = false;
    if (!writeFailed)
        result = writer.Close() && total == length;
    MOXEL_FREE(kMemTempAlloc, buffer);
    return result;
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& destination)
{
    const core::string from = ToAbsolute(source.path);
    const core::string to = ToAbsolute(destination.path);
    source.error = rename(from.c_str(), to.c_str()) == 0 ? kFileErrorNone : TranslateErrno(errno);
    return source.error == kFileErrorNone;
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                     void* context, std::uint32_t filter)
{
    DIR* directory = opendir(entry.path);
    if (directory == nullptr)
        return false;

    const size_t pathLength = std::strlen(entry.path);
    const bool needsSeparator = pathLength == 0 || entry.path[pathLength - 1] != '/';
    const size_t prefixLength = pathLength + (needsSeparator ? 1 : 0);

    bool result = true;
    while (const struct dirent64* item = readdir64(directory))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;

        // A cut path would name another item, and deleting or copying by it would act on that.
        const size_t nameLength = std::strlen(name);
        if (prefixLength + nameLength > kFileMaxPathLength)
        {
            core::string message =
                FormatString("Cannot list '%s%s%s': the path is longer than %d characters.", entry.path,
                             needsSeparator ? "/" : "", name, static_cast<int>(kFileMaxPathLength));
            ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
            result = false;
            break;
        }

        DirectoryEntry* record = out.emplace_back();
        if (record == nullptr)
        {
            result = false;
            break;
        }
        std::memcpy(record->path, entry.path, pathLength);
        if (needsSeparator)
            record->path[pathLength] = '/';
        std::memcpy(record->path + prefixLength, name, nameLength + 1);

        struct stat64 info;
        const bool found = StatPath(record->path, info);
        record->isDirectory = found && S_ISDIR(info.st_mode);
        record->lastModified =
            found ? DateTimeFromUnixSeconds(static_cast<std::int64_t>(info.st_mtime)) : DateTime();
        struct stat64 linkInfo;
        record->isSymLink = lstat64(record->path, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
        record->isHidden = name[0] == '.';

        const bool isDirectory = record->isDirectory;
        if (filter != 0 && IsExcludedByEnumerateFilter(name, isDirectory, filter))
        {
            out.pop_back();
            continue;
        }

        if (isDirectory && recursive)
        {
            // Bound here before recursing: the record moves when out grows.
            FileEntry child;
            child.Init(record->path, this);
            if (!Enumerate(child, out, true, context, filter))
            {
                result = false;
                break;
            }
        }
    }
    closedir(directory);
    return result;
}

bool LocalFileSystemPosix::SetFileTime(FileEntry& entry)
{
    return utime(entry.path, nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return access(entry.path, F_OK) == 0;
}
