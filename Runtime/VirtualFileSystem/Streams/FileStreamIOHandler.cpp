#include "Runtime/VirtualFileSystem/Streams/FileStreamIOHandler.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Operations take the stream from the entry, not from the adapter, so they act on whatever Open
// stored; an entry not opened (or already closed) has none.
FileStream* StreamOf(FileEntry& entry)
{
    return static_cast<FileStream*>(entry.nativeHandle);
}
} // namespace

FileStreamIOHandler::FileStreamIOHandler(FileStream* stream, MemLabelIdentifier label, bool ownsStream)
    : m_Stream(stream), m_Label(label), m_OwnsStream(ownsStream)
{
}

bool FileStreamIOHandler::Open(FileEntry& entry, FilePermission, std::uint32_t)
{
    entry.nativeHandle = m_Stream;
    return true;
}

bool FileStreamIOHandler::ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                                 std::uint64_t* bytesRead)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, bytesRead);
}

bool FileStreamIOHandler::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Read(size, buffer, bytesRead);
}

bool FileStreamIOHandler::WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size,
                                  const void* data, std::uint64_t* written)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, written);
}

bool FileStreamIOHandler::Write(FileEntry& entry, std::uint64_t size, const void* data,
                                std::uint64_t* written)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Write(size, data, written);
}

bool FileStreamIOHandler::Close(FileEntry& entry)
{
    bool result = true;
    if (m_OwnsStream && m_Stream != nullptr)
    {
        result = m_Stream->Close();
        MOXEL_DELETE(m_Stream, m_Label);
    }
    entry.nativeHandle = nullptr;
    entry.io = nullptr;
    // Nothing of this object may be touched once it is freed.
    const MemLabelIdentifier label = m_Label;
    FileStreamIOHandler* self = this;
    MOXEL_DELETE(self, label);
    return result;
}

bool FileStreamIOHandler::Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Seek(offset, origin);
}

std::uint64_t FileStreamIOHandler::Tell(FileEntry& entry)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

bool FileStreamIOHandler::Truncate(FileEntry& entry, std::uint64_t size)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr && stream->SetLength(size);
}

std::uint64_t FileStreamIOHandler::Size(FileEntry& entry)
{
    FileStream* stream = StreamOf(entry);
    return stream != nullptr ? stream->GetLength() : 0;
}

FileEntry MakeStreamFileEntry(MemLabelIdentifier label, FileStream* stream, bool ownsStream)
{
    FileEntry entry;
    entry.io = MOXEL_NEW(FileStreamIOHandler, label, stream, label, ownsStream);
    return entry;
}
