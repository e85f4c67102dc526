// Whole-file reads and writes of FileUtilities.h.

#include <cstdint>
#include <sys/stat.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/FileUtilitiesMove.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr std::uint64_t kUnknownSize = ~std::uint64_t(0);

// Reads the whole file into the container that Resize makes room in. Data gives the container's
// bytes after Resize; Discard frees them when the read fails.
template <typename Container, typename Resize, typename Data, typename Discard>
bool ReadWholeFile(Container& out, const core::string& path, Resize resize, Data data, Discard discard)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    const std::uint64_t size = entry.GetSize();
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead, 0) || size == kUnknownSize)
        return false;

    bool ok = size <= SIZE_MAX && resize(out, static_cast<size_t>(size));
    if (ok && size != 0)
    {
        std::uint64_t got = 0;
        ok = accessor.Read(size, data(out), &got) && got == size;
    }
    accessor.Close();
    if (!ok)
        discard(out);
    return ok;
}

// A new file takes the old one's permission bits, so a private file stays private.
void KeepPermissions(const FileEntry& target, const FileEntry& replacement)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr || target.owner != fileSystem->GetLocalHandler() ||
        replacement.owner != target.owner)
        return;
    struct stat info;
    if (stat(target.path, &info) == 0)
        chmod(replacement.path, info.st_mode & 07777);
}

// Writes the block into a fresh file at the entry's path.
bool WriteNewFile(FileEntry& entry, const void* data, std::uint64_t size)
{
    FileAccessor accessor;
    bool ok = accessor.Open(entry, kFileWrite, 0);
    if (ok && size != 0)
    {
        std::uint64_t written = 0;
        ok = accessor.Write(size, data, &written) && written == size;
    }
    // Closing flushes the stream's buffer: a full disk or a size limit often shows only here.
    const bool closed = accessor.Close();
    return ok && closed;
}
} // namespace

bool ReadStringFromFile(core::string& out, const core::string& path)
{
    return ReadWholeFile(
        out, path,
        [](core::string& s, size_t size)
        {
            s.resize(size);
            return s.size() == size;
        },
        [](core::string& s) { return static_cast<void*>(s.data()); },
        [](core::string& s)
        {
            core::string released(s.get_memory_label());
            s.swap(released);
        });
}

bool ReadFileToDynamicArray(dynamic_array<std::uint8_t>& out, const core::string& path)
{
    return ReadWholeFile(
        out, path,
        [](dynamic_array<std::uint8_t>& a, size_t size) { return a.resize(size) && a.size() == size; },
        [](dynamic_array<std::uint8_t>& a) { return static_cast<void*>(a.data()); },
        [](dynamic_array<std::uint8_t>& a) { a.clear(); });
}

bool ReadFromFile(const core::string& path, void* buffer, std::uint64_t position, std::uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path.c_str(), kFileRead, 0))
        return false;
    // A short read would hand the caller a buffer whose tail was never filled.
    std::uint64_t got = 0;
    const bool ok = accessor.ReadAt(position, size, buffer, &got) && got == size;
    accessor.Close();
    return ok;
}

bool WriteBytesToFile(const void* data, std::uint64_t size, const core::string& path)
{
    if (data == nullptr && size != 0)
    {
        ErrorString("WriteBytesToFile: no data for a non-empty block");
        return false;
    }
    FileEntry target(PathToAbsolutePath(path).c_str());
    if (target.owner == nullptr)
        return false;
    // Replacing a symbolic link would cut it; the file it points at is replaced instead.
    if (target.IsSymLink())
    {
        FileEntry linked;
        if (target.Canonicalize(linked))
            target = linked;
    }

    // The new contents go beside the file, in the same folder and so on the same disk, where a
    // rename can put them in its place in one step.
    core::string temporaryPath(target.GetPath());
    temporaryPath += '.';
    temporaryPath += GUIDToString(CreateGUID());
    temporaryPath += ".tmp";
    FileEntry temporary(temporaryPath.c_str());
    if (temporary.owner == nullptr)
        return false;

    bool ok = WriteNewFile(temporary, data, size);
    if (ok)
    {
        KeepPermissions(target, temporary);
        ok = MoveEntryReplacing(temporary, target);
    }
    if (!ok && temporary.Exists())
        temporary.Delete(false);
    return ok;
}
