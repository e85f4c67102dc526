#include "Runtime/VirtualFileSystem/DirectoryWalk.h"

#include "Runtime/VirtualFileSystem/FileSystem.h"

PathList::PathList() : m_Entries(kMemFile) {}

void PathList::Add(const char* path, FileSystemHandler* handler)
{
    if (handler == nullptr)
    {
        FileSystem* fileSystem = GetFileSystem();
        handler = fileSystem != nullptr ? fileSystem->GetLocalHandler() : nullptr;
    }
    m_Entries.push_back(Entry{core::string(path != nullptr ? path : "", kMemString), handler});
}

void PathList::Add(const core::string& path, FileSystemHandler* handler)
{
    Add(path.c_str(), handler);
}

void PathList::Clear()
{
    m_Entries.clear();
}

bool PathList::Walk(DirectoryWalkCallback callback, void* userData, std::uint32_t filter)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        WalkDirectory(*this, m_Entries[i].path.c_str(), callback, userData, filter);
    return true;
}

void WalkDirectory(PathList& list, const char* path, DirectoryWalkCallback callback, void* userData,
                   std::uint32_t filter)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr || callback == nullptr)
        return;

    dynamic_array<DirectoryEntry> items(kMemDynamicArray);
    if (!fileSystem->EnumerateShallow(path, items, filter))
        return;

    // Report the whole level first, then descend.
    dynamic_array<std::uint8_t> descend(items.size(), std::uint8_t(0), kMemTempAlloc);
    for (size_t i = 0; i < items.size(); ++i)
        descend[i] = callback(&items[i], userData) && items[i].isDirectory;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (descend[i])
            WalkDirectory(list, items[i].path, callback, userData, filter);
    }
}
