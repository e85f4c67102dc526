#pragma once
// Test helpers for the stored forms of engine objects: hand-built streams in either byte order,
// and one-call runs of an object's stream write, stream reads, safe read and type-tree build over
// small blocks (so values cross block borders).

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TypeTree.h"

// Builds a stream field by field, little- or big-endian.
class StreamBytes
{
public:
    explicit StreamBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    StreamBytes& I32(std::int32_t value) { return Scalar(value); }
    StreamBytes& U32(std::uint32_t value) { return Scalar(value); }
    StreamBytes& I64(std::int64_t value) { return Scalar(value); }
    StreamBytes& U16(std::uint16_t value) { return Scalar(value); }
    StreamBytes& U8(std::uint8_t value) { return Scalar(value); }
    // Length, characters, zero bytes up to a multiple of 4.
    StreamBytes& Str(const std::string& text)
    {
        I32(static_cast<std::int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    // A link as written outside files: the instance ID and a zero path ID.
    StreamBytes& Link(std::int32_t id) { return I32(id).I64(0); }
    StreamBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const TestBytes& Bytes() const { return m_Bytes; }

private:
    template <typename T>
    StreamBytes& Scalar(T value)
    {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Bytes.push_back(raw[m_BigEndian ? sizeof(T) - 1 - i : i]);
        return *this;
    }

    bool m_BigEndian;
    TestBytes m_Bytes;
};

inline TestBytes WriteObjectStream(Object& object, TransferFlags flags = kNoTransferFlags,
                                   std::uint64_t blockSize = 16)
{
    TestCacheWriter cacher(blockSize);
    StreamWriteTransfer writer;
    writer.SetupWrite(flags, 0, 0).Init(cacher);
    object.VirtualTransferStreamWrite(writer);
    writer.GetCachedWriter().Finish();
    return cacher.Bytes();
}

// Reads the object from all of bytes (followed by filler, as objects follow each other in a file).
template <class Reader = StreamReadTransfer>
TestReadResult ReadObjectStream(Object& object, const TestBytes& bytes,
                                TransferFlags flags = kNoTransferFlags, std::uint64_t blockSize = 16)
{
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE);
    TestCacheSource source(data, blockSize);
    Reader reader;
    reader.SetupRead(flags, object.GetMemoryLabel());
    reader.Bind(source.Cacher(), 0, bytes.size());
    if constexpr (std::is_same_v<Reader, StreamReadTransfer>)
        object.VirtualTransferStreamRead(reader);
    else
        object.VirtualTransferSwappedRead(reader);
    const bool outOfBounds = reader.IsOutOfBounds();
    return {reader.EndRead(), outOfBounds};
}

// The object's current layout as the file writer stores it: the root "Base" typed with the class.
inline bool BuildObjectTypeTree(Object& object, TypeTree& tree, TransferFlags flags = kNoTransferFlags)
{
    TypeTreeBuilder builder(tree, flags, &object, object.GetTypeInfo()->size);
    builder.BeginTransfer("Base", object.GetTypeInfo()->name, &object, kNoMetaFlags);
    object.VirtualTransferTypeTree(builder);
    builder.EndTransfer();
    return !builder.HasFailed() && builder.GetActiveNode().IsNull();
}

struct ObjectSafeReadResult
{
    bool begun;
    bool failed;
};

inline ObjectSafeReadResult SafeReadObjectStream(Object& object, const TypeTree& tree, const TestBytes& bytes,
                                                 TransferFlags flags = kNoTransferFlags)
{
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE);
    TestCacheSource source(data, 16);
    SafeReadTransfer reader;
    ObjectSafeReadResult result;
    result.begun = reader.BeginObject(tree.Root(), 0, bytes.size(), flags, object.GetMemoryLabel());
    reader.Bind(source.Cacher());
    SafeReadObject(object, reader);
    result.failed = reader.HasFailed();
    reader.EndRead();
    return result;
}

// "name:type:metaFlags:byteSize" of every node in depth-first order, indented by depth.
inline std::string DescribeTypeTree(const TypeTree& tree)
{
    std::string text;
    for (int i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& raw = node.GetNode();
        text += std::string(raw.m_Depth * 2, ' ') + node.Name() + ":" + node.Type() + ":" +
                std::to_string(raw.m_MetaFlag) + ":" + std::to_string(raw.m_ByteSize);
        if (raw.m_Version != 1)
            text += ":v" + std::to_string(raw.m_Version);
        text += "\n";
    }
    return text;
}
