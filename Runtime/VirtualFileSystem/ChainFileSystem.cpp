#include "Runtime/VirtualFileSystem/ChainFileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"

namespace
{
// The caller's entry as one member sees it: same path, bound by the member itself, released
// through the member when it goes away. The path is copied exactly (it is already in the form
// the file system stored).
class MemberEntry
{
public:
    MemberEntry(const FileEntry& entry, FileSystemHandler* member)
    {
        std::memcpy(view.path, entry.path, strnlen(entry.path, kFileMaxPathLength) + 1);
        view.path[kFileMaxPathLength] = 0;
        member->BindEntry(view);
    }
    MemberEntry(const MemberEntry&) = delete;
    MemberEntry& operator=(const MemberEntry&) = delete;

    FileEntry view;
};

// Members are asked from the last added to the first.
template <class Operation>
bool FirstSuccess(const dynamic_array<FileSystemHandler*>& members, FileEntry& entry, Operation operation)
{
    for (size_t i = members.size(); i > 0; --i)
    {
        FileSystemHandler* member = members[i - 1];
        MemberEntry memberEntry(entry, member);
        const bool succeeded = operation(member, memberEntry.view);
        entry.error = memberEntry.view.error;
        if (succeeded)
            return true;
    }
    return false;
}

// The first member whose Exists is true answers; otherwise the given value.
template <class Result, class Operation>
Result RoutedByExistence(const dynamic_array<FileSystemHandler*>& members, FileEntry& entry, Result none,
                         Operation operation)
{
    for (size_t i = members.size(); i > 0; --i)
    {
        FileSystemHandler* member = members[i - 1];
        MemberEntry memberEntry(entry, member);
        if (member->Exists(memberEntry.view))
        {
            Result result = operation(member, memberEntry.view);
            entry.error = memberEntry.view.error;
            return result;
        }
    }
    return none;
}
} // namespace

ChainFileSystem::ChainFileSystem() : m_Handlers(kMemFile) {}

ChainFileSystem& ChainFileSystem::Add(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
    return *this;
}

ChainFileSystem& ChainFileSystem::Set(FileSystemHandler* handler)
{
    Clear();
    return Add(handler);
}

void ChainFileSystem::Remove(FileSystemHandler* handler)
{
    size_t i = 0;
    while (i < m_Handlers.size())
    {
        if (m_Handlers[i] == handler)
            m_Handlers.erase(m_Handlers.begin() + i);
        else
            ++i;
    }
}

void ChainFileSystem::Clear()
{
    m_Handlers.clear();
}

template <class Operation>
bool ChainFileSystem::HandOverToMember(FileEntry& entry, FileSystemHandler* handler, Operation operation)
{
    char originalPath[kFilePathBufferSize];
    std::memcpy(originalPath, entry.path, sizeof(originalPath));

    // The chain keeps no per-entry state, so its binding can simply be dropped.
    entry.owner = nullptr;
    entry.io = nullptr;
    handler->BindEntry(entry);
    if (entry.owner != nullptr && operation(handler, entry))
        return true;

    if (entry.owner != nullptr)
        entry.owner->ReleaseEntry(entry);
    std::memcpy(entry.path, originalPath, sizeof(originalPath));
    entry.owner = this;
    entry.io = this;
    return false;
}

bool ChainFileSystem::Open(FileEntry& entry, FilePermission mode, std::uint32_t flags)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        const bool opened = HandOverToMember(entry, m_Handlers[i - 1],
                                             [&](FileSystemHandler* member, FileEntry& e)
                                             { return member->Open(e, mode, flags); });
        if (opened)
            return true;
    }
    return false;
}

bool ChainFileSystem::ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool ChainFileSystem::Read(FileEntry&, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool ChainFileSystem::WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool ChainFileSystem::Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool ChainFileSystem::Close(FileEntry&)
{
    return true;
}

bool ChainFileSystem::Seek(FileEntry&, std::int64_t, FileOrigin)
{
    return false;
}

std::uint64_t ChainFileSystem::Tell(FileEntry&)
{
    return 0;
}

bool ChainFileSystem::Truncate(FileEntry&, std::uint64_t)
{
    return false;
}

std::uint64_t ChainFileSystem::Size(FileEntry& entry)
{
    return RoutedByExistence<std::uint64_t>(
        m_Handlers, entry, 0, [](FileSystemHandler* member, FileEntry& e) { return member->Size(e); });
}

bool ChainFileSystem::ClaimsPath(const char* path)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        if (m_Handlers[i - 1]->ClaimsPath(path))
            return true;
    }
    return false;
}

core::string ChainFileSystem::ToAbsolute(const char* path)
{
    const size_t length = std::strlen(path);
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        core::string result = m_Handlers[i - 1]->ToAbsolute(path);
        if (result.size() != length || std::memcmp(result.c_str(), path, length) != 0)
            return result;
    }
    return core::string(path, kMemString);
}

bool ChainFileSystem::IsAbsolute(const char* path)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        if (m_Handlers[i - 1]->IsAbsolute(path))
            return true;
    }
    return false;
}

void ChainFileSystem::BindEntry(FileEntry& entry)
{
    entry.owner = this;
    entry.io = this;
}

void ChainFileSystem::ReleaseEntry(FileEntry&) {}

const char* ChainFileSystem::GetName()
{
    return "Chain";
}

bool ChainFileSystem::RewritePath(FileEntry& entry, core::string& out)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e) { return member->RewritePath(e, out); });
}

const char* ChainFileSystem::GetLastPathComponent(const char* path)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        const char* component = m_Handlers[i - 1]->GetLastPathComponent(path);
        if (component != nullptr)
            return component;
    }
    return nullptr;
}

bool ChainFileSystem::IsDirectory(FileEntry& entry)
{
    return RoutedByExistence(m_Handlers, entry, false,
                             [](FileSystemHandler* member, FileEntry& e) { return member->IsDirectory(e); });
}

std::uint32_t ChainFileSystem::GetFileFlags(FileEntry& entry)
{
    return RoutedByExistence<std::uint32_t>(m_Handlers, entry, 0,
                                            [](FileSystemHandler* member, FileEntry& e)
                                            { return member->GetFileFlags(e); });
}

bool ChainFileSystem::IsSymLink(FileEntry& entry)
{
    return RoutedByExistence(m_Handlers, entry, false,
                             [](FileSystemHandler* member, FileEntry& e) { return member->IsSymLink(e); });
}

DateTime ChainFileSystem::GetLastModified(FileEntry& entry)
{
    return RoutedByExistence(m_Handlers, entry, DateTime(),
                             [](FileSystemHandler* member, FileEntry& e)
                             { return member->GetLastModified(e); });
}

bool ChainFileSystem::IsLocked(FileEntry& entry)
{
    return FirstSuccess(m_Handlers, entry,
                        [](FileSystemHandler* member, FileEntry& e) { return member->IsLocked(e); });
}

bool ChainFileSystem::GetLocationInfo(FileEntry& entry, FileLocationInfo& out)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e)
                        { return member->GetLocationInfo(e, out); });
}

bool ChainFileSystem::SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e)
                        { return member->SetFileFlags(e, mask, flags); });
}

bool ChainFileSystem::CreateFile(FileEntry& entry)
{
    return FirstSuccess(m_Handlers, entry,
                        [](FileSystemHandler* member, FileEntry& e) { return member->CreateFile(e); });
}

bool ChainFileSystem::CreateDirectory(FileEntry& entry)
{
    return FirstSuccess(m_Handlers, entry,
                        [](FileSystemHandler* member, FileEntry& e) { return member->CreateDirectory(e); });
}

bool ChainFileSystem::Delete(FileEntry& entry, bool recursive)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e)
                        { return member->Delete(e, recursive); });
}

bool ChainFileSystem::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

bool ChainFileSystem::Canonicalize(FileEntry& entry, FileEntry& out)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e)
                        { return member->Canonicalize(e, out); });
}

bool ChainFileSystem::Lock(FileEntry& entry, FileLockMode mode)
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        const bool locked =
            HandOverToMember(entry, m_Handlers[i - 1],
                             [&](FileSystemHandler* member, FileEntry& e) { return member->Lock(e, mode); });
        if (locked)
            return true;
    }
    return false;
}

bool ChainFileSystem::CopyFile(FileEntry& source, FileEntry& destination)
{
    return FirstSuccess(m_Handlers, source,
                        [&](FileSystemHandler* member, FileEntry& e)
                        {
                            MemberEntry memberDestination(destination, member);
                            const bool copied = member->CopyFile(e, memberDestination.view);
                            destination.error = memberDestination.view.error;
                            return copied;
                        });
}

bool ChainFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    return FirstSuccess(m_Handlers, source,
                        [&](FileSystemHandler* member, FileEntry& e)
                        {
                            MemberEntry memberDestination(destination, member);
                            const bool moved = member->Move(e, memberDestination.view);
                            destination.error = memberDestination.view.error;
                            return moved;
                        });
}

FileStorageInfo ChainFileSystem::GetStorageInfo(FileEntry& entry)
{
    FileStorageInfo found;
    FirstSuccess(m_Handlers, entry,
                 [&](FileSystemHandler* member, FileEntry& e)
                 {
                     const FileStorageInfo info = member->GetStorageInfo(e);
                     for (std::uint32_t value : info.values)
                     {
                         if (value != 0)
                         {
                             found = info;
                             return true;
                         }
                     }
                     return false;
                 });
    return found;
}

bool ChainFileSystem::ConditionalExists(FileEntry& entry, bool flag)
{
    return FirstSuccess(m_Handlers, entry,
                        [&](FileSystemHandler* member, FileEntry& e)
                        { return member->ConditionalExists(e, flag); });
}

bool ChainFileSystem::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                void* context, std::uint32_t filter)
{
    bool anySucceeded = false;
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        FileSystemHandler* member = m_Handlers[i - 1];
        MemberEntry memberEntry(entry, member);
        if (member->Enumerate(memberEntry.view, out, recursive, context, filter))
            anySucceeded = true;
        entry.error = memberEntry.view.error;
    }
    return anySucceeded;
}

bool ChainFileSystem::SetFileTime(FileEntry&)
{
    return false;
}

bool ChainFileSystem::Exists(FileEntry& entry)
{
    return FirstSuccess(m_Handlers, entry,
                        [](FileSystemHandler* member, FileEntry& e) { return member->Exists(e); });
}
