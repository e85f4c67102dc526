#include "Runtime/Archive/ArchiveNodeStream.h"

#include "Runtime/Archive/ArchiveStorageReader.h"

ArchiveNodeStream::ArchiveNodeStream(ArchiveStorageReader* reader, const ArchiveNode* node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    if (m_Reader == nullptr || m_Node == nullptr)
    {
        m_Reader = nullptr;
        return;
    }
    m_Reader->AddRef();
    if (!m_Reader->Open())
    {
        // The failed open is counted too: balance it and let go of the reader.
        m_Reader->Close();
        m_Reader->Release();
        m_Reader = nullptr;
    }
}

ArchiveNodeStream::~ArchiveNodeStream()
{
    Close();
}

bool ArchiveNodeStream::Close()
{
    if (m_Reader != nullptr)
    {
        ArchiveStorageReader* reader = m_Reader;
        m_Reader = nullptr;
        reader->Close();
        reader->Release();
    }
    return true;
}

bool ArchiveNodeStream::ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer,
                               std::uint64_t* bytesRead)
{
    std::uint64_t unused = 0;
    std::uint64_t& read = bytesRead != nullptr ? *bytesRead : unused;
    read = 0;
    if (m_Reader == nullptr || offset > m_Node->size)
        return false;
    const std::uint64_t left = m_Node->size - offset;
    const std::uint64_t take = size < left ? size : left;
    // The node's range lies inside the stream (checked when the directory was read), so the sum
    // cannot wrap.
    const bool ok = m_Reader->Read(m_Node->offset + offset, take, buffer, &read);
    if (take == 0)
    {
        // A read at the node's end (or the stream's) asks for nothing and gets nothing.
        m_Position = offset;
        return true;
    }
    m_Position = ok ? offset + read : offset;
    return ok;
}

bool ArchiveNodeStream::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveNodeStream::WriteAt(std::uint64_t, std::uint64_t, const void*, std::uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    return false;
}

bool ArchiveNodeStream::Write(std::uint64_t, const void*, std::uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    return false;
}

bool ArchiveNodeStream::Seek(std::int64_t offset, FileOrigin origin)
{
    if (m_Node == nullptr)
        return false;
    const std::uint64_t size = m_Node->size;
    std::uint64_t base = 0;
    bool backwards = false;
    switch (origin)
    {
    case kFileCurrent:
        base = m_Position;
        break;
    case kFileEnd:
        // The offset counts back from the end.
        base = size;
        backwards = true;
        break;
    default:
        base = 0;
        break;
    }
    const bool negative = (offset < 0) != backwards;
    const std::uint64_t magnitude =
        offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) + 1 : static_cast<std::uint64_t>(offset);
    std::uint64_t target = 0;
    if (negative)
    {
        if (magnitude > base)
            return false;
        target = base - magnitude;
    }
    else
    {
        if (magnitude > size || base > size - magnitude)
            return false;
        target = base + magnitude;
    }
    m_Position = target;
    return true;
}

std::uint64_t ArchiveNodeStream::GetLength()
{
    return m_Node != nullptr ? m_Node->size : 0;
}
