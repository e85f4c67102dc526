#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"

MemoryDataStream::MemoryDataStream(MemLabelIdentifier label, MemoryData* data, FilePermission mode)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = BlockedMemoryData::Create(label, kDefaultBlockSize);
}

MemoryDataStream::~MemoryDataStream()
{
    Close();
}

MemoryDataStream* MemoryDataStream::CreateTakingReference(MemLabelIdentifier label, MemoryData* data,
                                                          FilePermission mode)
{
    MemoryDataStream* stream = MOXEL_NEW(MemoryDataStream, label, label, data, mode);
    // The stream took a reference of its own; the creator's is dropped either way.
    if (data != nullptr)
        data->Release();
    return stream;
}

bool MemoryDataStream::Close()
{
    if (m_Data != nullptr)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryDataStream::ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer,
                              std::uint64_t* bytesRead)
{
    if (m_Data == nullptr || !CanRead())
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Data->GetSize() <= offset)
        return true;
    const std::uint64_t n = m_Data->Read(offset, size, buffer);
    m_Position = offset + n;
    if (bytesRead != nullptr)
        *bytesRead = n;
    return true;
}

bool MemoryDataStream::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryDataStream::WriteAt(std::uint64_t offset, std::uint64_t size, const void* data,
                               std::uint64_t* written)
{
    if (m_Data == nullptr || !CanWrite())
        return false;
    const std::uint64_t n = m_Data->Write(offset, size, data);
    m_Position = offset + n;
    if (written != nullptr)
        *written = n;
    return true;
}

bool MemoryDataStream::Write(std::uint64_t size, const void* data, std::uint64_t* written)
{
    return WriteAt(m_Position, size, data, written);
}

bool MemoryDataStream::Seek(std::int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const std::uint64_t size = m_Data->GetSize();
    std::uint64_t target = 0;
    // Unsigned arithmetic: a target before the start wraps to a huge value and is refused below.
    switch (origin)
    {
    case kFileCurrent:
        target = m_Position + static_cast<std::uint64_t>(offset);
        break;
    case kFileEnd:
        target = size - static_cast<std::uint64_t>(offset);
        break;
    case kFileBegin:
        target = static_cast<std::uint64_t>(offset);
        break;
    default:
        target = 0;
        break;
    }
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryDataStream::SetLength(std::uint64_t size)
{
    if (m_Data == nullptr || !CanWrite())
        return false;
    m_Data->Resize(size);
    return true;
}

std::uint64_t MemoryDataStream::GetLength()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}
