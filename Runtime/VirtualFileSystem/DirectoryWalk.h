#pragma once
// Walks directory trees through the virtual file system, level by level: every item of a
// directory is shown to the caller's callback before any of its subdirectories is entered, and a
// subdirectory is entered only when the callback asks for it. Roots that are missing or not
// directories are skipped silently. Each directory is looked up afresh by the file system, so a
// walk sees whatever handler serves each path at that moment. One thread uses a list at a time.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

struct DirectoryEntry;
class FileSystemHandler;

// Returns true to have the walk enter the item when it is a directory.
typedef bool (*DirectoryWalkCallback)(const DirectoryEntry* item, void* userData);

class PathList
{
public:
    struct Entry
    {
        core::string path;
        // The handler given when the path was added (the local handler when none was); kept for the
        // callers, the walk itself does not use it.
        FileSystemHandler* handler;
    };

    PathList();

    void Add(const char* path, FileSystemHandler* handler = nullptr);
    void Add(const core::string& path, FileSystemHandler* handler = nullptr);
    void Clear();

    size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }

    // Walks every listed root in order with the enumeration filter bits; always true.
    bool Walk(DirectoryWalkCallback callback, void* userData, std::uint32_t filter);

private:
    dynamic_array<Entry> m_Entries;
};

// Walks one directory and, recursively, the subdirectories the callback accepts.
void WalkDirectory(PathList& list, const char* path, DirectoryWalkCallback callback, void* userData,
                   std::uint32_t filter);
