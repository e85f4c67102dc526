#include "Runtime/VirtualFileSystem/FileEntry.h"

#include <cstring>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
LocalFileSystemHandler* CurrentLocalHandler()
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->GetLocalHandler() : nullptr;
}
} // namespace

FileEntry::FileEntry() : owner(nullptr), io(nullptr), nativeHandle(nullptr), error(kFileErrorNone)
{
    path[0] = 0;
}

FileEntry::FileEntry(const char* newPath) : FileEntry()
{
    SetPath(newPath);
}

FileEntry::FileEntry(const FileEntry& other) : FileEntry()
{
    CopyBindingFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this == &other)
        return *this;
    ReleaseBinding();
    CopyBindingFrom(other);
    return *this;
}

FileEntry::~FileEntry()
{
    ReleaseBinding();
}

void FileEntry::ReleaseBinding()
{
    if (owner != nullptr)
        owner->ReleaseEntry(*this);
    owner = nullptr;
    io = nullptr;
}

void FileEntry::CopyBindingFrom(const FileEntry& other)
{
    const size_t length = strnlen(other.path, kFileMaxPathLength);
    std::memcpy(path, other.path, length);
    path[length] = 0;
    owner = other.owner;
    io = other.io;
    nativeHandle = nullptr;
    error = kFileErrorNone;
    if (owner != nullptr)
        owner->BindEntry(*this);
}

void FileEntry::Clear()
{
    ReleaseBinding();
    path[0] = 0;
    nativeHandle = nullptr;
    error = kFileErrorNone;
}

// Copies newPath with '/' separators; a path that does not fit is refused, because its cut form
// would name another file.
static bool StorePath(FileEntry& entry, const char* newPath)
{
    const size_t length = strnlen(newPath, kFileMaxPathLength + 1);
    if (length > kFileMaxPathLength)
    {
        entry.error = kFileErrorOther;
        return false;
    }
    for (size_t i = 0; i < length; ++i)
        entry.path[i] = newPath[i] == '\\' ? '/' : newPath[i];
    entry.path[length] = 0;
    return true;
}

void FileEntry::SetPath(const char* newPath)
{
    Clear();
    if (newPath == nullptr || !StorePath(*this, newPath))
        return;
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return;
    // Handlers judge the path as the caller wrote it, before the separators were converted.
    FileSystemHandler* handler = fileSystem->FindHandler(newPath);
    if (handler != nullptr)
        handler->BindEntry(*this);
}

void FileEntry::Init(const char* newPath, FileSystemHandler* handler)
{
    Clear();
    if (newPath == nullptr || !StorePath(*this, newPath))
        return;
    if (handler != nullptr)
        handler->BindEntry(*this);
}

const char* FileEntry::GetLastPathComponent(const char* text)
{
    const char* slash = std::strrchr(text, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(text, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return text;
}

bool FileEntry::Exists()
{
    return owner != nullptr && owner->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return owner != nullptr && owner->IsDirectory(*this);
}

bool FileEntry::IsExistingDirectory()
{
    return owner != nullptr && owner->IsDirectory(*this) && owner->Exists(*this);
}

bool FileEntry::IsSymLink()
{
    return owner != nullptr && owner->IsSymLink(*this);
}

std::uint64_t FileEntry::GetSize()
{
    return io != nullptr ? io->Size(*this) : 0;
}

DateTime FileEntry::GetLastModified()
{
    return owner != nullptr ? owner->GetLastModified(*this) : DateTime();
}

bool FileEntry::SetFileTime()
{
    return owner != nullptr && owner->SetFileTime(*this);
}

std::uint32_t FileEntry::GetFileFlags()
{
    return owner != nullptr ? owner->GetFileFlags(*this) : 0;
}

bool FileEntry::SetFileFlags(std::uint32_t mask, std::uint32_t flags)
{
    return owner != nullptr && owner->SetFileFlags(*this, mask, flags);
}

bool FileEntry::CreateFile()
{
    return owner != nullptr && owner->CreateFile(*this);
}

bool FileEntry::CreateDirectory()
{
    return owner != nullptr && owner->CreateDirectory(*this);
}

bool FileEntry::Delete(bool recursive)
{
    return owner != nullptr && owner->Delete(*this, recursive);
}

bool FileEntry::DeleteRecursive()
{
    return owner != nullptr && owner->DeleteRecursive(*this);
}

bool FileEntry::Canonicalize(FileEntry& out)
{
    return owner != nullptr && owner->Canonicalize(*this, out);
}

bool FileEntry::IsLocked()
{
    return owner != nullptr && owner->IsLocked(*this);
}

bool FileEntry::ConditionalExists(bool flag)
{
    return owner != nullptr && owner->ConditionalExists(*this, flag);
}

FileStorageInfo FileEntry::GetStorageInfo()
{
    return owner != nullptr ? owner->GetStorageInfo(*this) : FileStorageInfo();
}

bool FileEntry::ExistsLocally()
{
    LocalFileSystemHandler* local = CurrentLocalHandler();
    return local != nullptr && local->Exists(*this);
}

bool FileEntry::GetLocationInfo(FileLocationInfo& out)
{
    out = FileLocationInfo();
    if (owner == nullptr)
        return false;
    if (ExistsLocally())
        return false;
    return owner->GetLocationInfo(*this, out);
}

bool FileEntry::Move(FileEntry& destination)
{
    if (owner == nullptr)
        return false;
    if (owner != destination.owner || io != destination.io)
    {
        error = kFileErrorCrossHandler;
        return false;
    }
    return owner->Move(*this, destination);
}

bool FileEntry::GetParent(FileEntry& out)
{
    if (owner == nullptr)
        return false;
    core::string parent(kMemString);
    if (!owner->RewritePath(*this, parent))
        return false;
    out.SetPath(parent.c_str());
    return out.error == kFileErrorNone;
}

bool FileEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (owner == nullptr || !owner->Lock(*this, mode))
        return false;
    if (accessor != nullptr)
    {
        accessor->m_Entry = *this;
        accessor->m_Entry.nativeHandle = nativeHandle;
    }
    return true;
}
