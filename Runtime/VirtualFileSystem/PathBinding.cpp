#include "Runtime/VirtualFileSystem/PathBinding.h"

#include <cstring>
#include <dirent.h>

#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
// Appends to resolved the name of the first entry of directory that equals component[0, length)
// without regard to ASCII case; false when the directory cannot be read or has no such entry.
bool AppendMatchingName(core::string& resolved, const char* directory, const char* component, size_t length)
{
    DIR* dir = opendir(directory);
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent64* item = readdir64(dir))
    {
        if (std::strlen(item->d_name) == length && StrNICmp(item->d_name, component, length) == 0)
        {
            resolved.append(item->d_name, length);
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}
} // namespace

core::string ResolvePathCase(const char* path)
{
    core::string resolved(kMemString);
    const size_t n = path != nullptr ? std::strlen(path) : 0;
    if (n == 0)
        return resolved;

    size_t i = 0;
    while (i < n && path[i] == '/')
        ++i;
    if (i > 0)
        resolved.assign("/", 1);
    if (i == n)
        return resolved;

    bool first = true;
    for (;;)
    {
        const char* separator = static_cast<const char*>(std::memchr(path + i, '/', n - i));
        const size_t j = separator != nullptr ? static_cast<size_t>(separator - path) : n;

        const size_t sizeBefore = resolved.size();
        if (!first)
            resolved.append(1, '/');
        const char* directory = sizeBefore == 0 ? "." : nullptr;
        core::string parent(kMemString);
        if (directory == nullptr)
        {
            parent.assign(resolved.c_str(), sizeBefore);
            directory = parent.c_str();
        }
        if (!AppendMatchingName(resolved, directory, path + i, j - i))
        {
            // The rest of the path stays exactly as written, separators included.
            resolved.append(path + i, n - i);
            return resolved;
        }

        if (j == n)
            return resolved;
        size_t next = j;
        while (next < n && path[next] == '/')
            ++next;
        if (next == n)
            return resolved;
        first = false;
        i = next;
    }
}

core::string ResolvePathCase(const core::string& path)
{
    return ResolvePathCase(path.c_str());
}

void ResolveEntryPathCase(FileEntry& entry)
{
    const core::string resolved = ResolvePathCase(entry.path);
    size_t length = resolved.size();
    if (length > kFileMaxPathLength)
        length = kFileMaxPathLength;
    std::memcpy(entry.path, resolved.c_str(), length);
    entry.path[length] = '\0';
}
