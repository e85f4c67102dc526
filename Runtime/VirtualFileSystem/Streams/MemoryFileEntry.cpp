#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/FileStreamIOHandler.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"

FileEntry MakeMemoryFileEntry(MemLabelIdentifier label, FilePermission mode, void* bytes, std::uint64_t size,
                              bool takeOwnership)
{
    ContiguousMemoryData* store = ContiguousMemoryData::Create(label, bytes, size, takeOwnership);
    if (store == nullptr)
        return FileEntry();
    // The stream takes over the store's first reference and so holds the only one.
    MemoryDataStream* stream = MemoryDataStream::CreateTakingReference(label, store, mode);
    if (stream == nullptr)
        return FileEntry();
    FileEntry entry = MakeStreamFileEntry(label, stream, true);
    if (entry.io == nullptr)
        MOXEL_DELETE(stream, label);
    return entry;
}
