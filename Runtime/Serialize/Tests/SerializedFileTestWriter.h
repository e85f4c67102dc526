#pragma once
// Test helper: a small writer of serialized files, independent of the reader under test. It lays
// out the header, the metadata of any format version in either byte order (type records with
// stored type trees in the blob or the recursive form, object, script type and external records),
// and the objects' bytes, and lets a test override any header field or record value to build
// damaged files. Also a cacher over a byte vector with a chosen path and reported length.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/SerializeIO/CacheReaderBase.h"

namespace serializedtest
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kHeader = 20;

class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian) : m_BigEndian(bigEndian) {}

    void U8(std::uint8_t value) { m_Bytes.push_back(value); }
    void U16(std::uint16_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void U64(std::uint64_t value) { Put(value, 8); }
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void F32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Text(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        m_Bytes.push_back(0);
    }
    void Raw(const Bytes& bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }
    void Align4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    void PadTo(size_t size)
    {
        while (m_Bytes.size() < size)
            m_Bytes.push_back(0);
    }
    const Bytes& Get() const { return m_Bytes; }
    bool IsBigEndian() const { return m_BigEndian; }

private:
    void Put(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const int shift = m_BigEndian ? 8 * (width - 1 - i) : 8 * i;
            m_Bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }

    bool m_BigEndian;
    Bytes m_Bytes;
};

// One stored type-tree node in depth-first order.
struct Node
{
    int depth;
    std::string type;
    std::string name;
    std::int32_t byteSize;
    std::uint32_t metaFlags = 0;
    std::uint8_t isArray = 0;
    std::int16_t version = 1;
};

struct TypeRecord
{
    std::int32_t classID = 0;
    std::uint8_t stripped = 0;
    std::int16_t scriptTypeIndex = -1;
    std::uint32_t scriptID[4] = {0, 0, 0, 0};
    std::uint32_t oldTypeHash[4] = {0, 0, 0, 0};
    std::vector<Node> tree;
};

struct ObjectRecord
{
    std::int64_t localIdentifier = 1;
    std::int32_t type = 0;
    std::int16_t classID = -1;
    std::int16_t scriptTypeIndex = -1;
    std::uint8_t stripped = 0;
    Bytes data;
    // Replace the values the writer computes.
    std::optional<std::uint32_t> byteStart;
    std::optional<std::uint32_t> byteSize;
};

struct ScriptTypeRecord
{
    std::int32_t fileIndex = 0;
    std::int64_t localIdentifier = 0;
};

struct ExternalRecord
{
    std::string unusedText = "";
    std::uint32_t guid[4] = {0, 0, 0, 0};
    std::int32_t type = 0;
    std::string path;
};

struct FileDescription
{
    std::uint32_t version = 17;
    bool bigEndian = false;
    std::string engineVersion = "2017.1.0f3";
    std::int32_t buildTarget = 24;
    bool typeTrees = true;
    std::vector<TypeRecord> types;
    std::vector<ObjectRecord> objects;
    std::vector<ScriptTypeRecord> scriptTypes;
    std::vector<ExternalRecord> externals;
    std::string trailingText = "";
    // Bytes in front of the serialized file (its start offset) and behind it.
    size_t leadingBytes = 0;
    size_t trailingBytes = 0;
    // Replace the values the writer computes.
    std::optional<std::uint32_t> metadataSize;
    std::optional<std::uint32_t> fileSize;
    std::optional<std::uint32_t> dataOffset;
    std::optional<std::uint8_t> endianness;
    std::optional<std::int32_t> typeCount;
    std::optional<std::int32_t> objectCount;
    std::optional<std::int32_t> scriptTypeCount;
    std::optional<std::int32_t> externalCount;
    Bytes extraMetadata;
};

inline bool UsesBlobForm(std::uint32_t version)
{
    return version == 10 || version >= 12;
}

inline void WriteBlobTree(ByteWriter& out, const std::vector<Node>& nodes)
{
    std::string strings;
    auto offsetOf = [&strings](const std::string& text)
    {
        const size_t found = strings.find(text + '\0');
        if (found != std::string::npos && (found == 0 || strings[found - 1] == '\0'))
            return static_cast<std::int32_t>(found);
        const std::int32_t offset = static_cast<std::int32_t>(strings.size());
        strings += text;
        strings += '\0';
        return offset;
    };
    std::vector<std::int32_t> typeOffsets, nameOffsets;
    for (const Node& node : nodes)
    {
        typeOffsets.push_back(offsetOf(node.type));
        nameOffsets.push_back(offsetOf(node.name));
    }
    out.U32(static_cast<std::uint32_t>(nodes.size()));
    out.U32(static_cast<std::uint32_t>(strings.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        out.I16(nodes[i].version);
        out.U8(static_cast<std::uint8_t>(nodes[i].depth));
        out.U8(nodes[i].isArray);
        out.I32(typeOffsets[i]);
        out.I32(nameOffsets[i]);
        out.I32(nodes[i].byteSize);
        out.I32(static_cast<std::int32_t>(i));
        out.U32(nodes[i].metaFlags);
    }
    out.Raw(Bytes(strings.begin(), strings.end()));
}

inline void WriteRecursiveTree(ByteWriter& out, const std::vector<Node>& nodes, std::uint32_t version)
{
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const Node& node = nodes[i];
        out.Text(node.type);
        out.Text(node.name);
        out.I32(node.byteSize);
        if (version == 2)
            out.I32(0);
        if (version == 3)
        {
            out.I32(node.isArray);
            out.I32(node.version);
        }
        else
        {
            out.I32(static_cast<std::int32_t>(i));
            out.I32(node.isArray);
            out.I32(node.version);
            out.U32(node.metaFlags);
        }
        std::int32_t children = 0;
        for (size_t j = i + 1; j < nodes.size() && nodes[j].depth > node.depth; ++j)
            children += nodes[j].depth == node.depth + 1 ? 1 : 0;
        out.I32(children);
    }
}

inline bool HasScriptID(const FileDescription& file, std::int32_t classID)
{
    const std::int32_t effective = file.version <= 15 && classID < 0 ? -1 : classID;
    return effective == 114 || effective == -1;
}

inline Bytes WriteMetadata(const FileDescription& file, const std::vector<std::uint32_t>& byteStarts)
{
    const std::uint32_t v = file.version;
    ByteWriter out(file.bigEndian);
    if (v >= 7)
        out.Text(file.engineVersion);
    if (v >= 8)
        out.I32(file.buildTarget);
    const bool trees = v < 13 || file.typeTrees;
    if (v >= 13)
        out.U8(file.typeTrees ? 1 : 0);
    out.I32(file.typeCount.value_or(static_cast<std::int32_t>(file.types.size())));
    for (const TypeRecord& type : file.types)
    {
        out.I32(type.classID);
        if (v >= 16)
            out.U8(type.stripped);
        if (v >= 17)
            out.I16(type.scriptTypeIndex);
        if (v >= 13)
        {
            if (HasScriptID(file, type.classID))
                for (std::uint32_t word : type.scriptID)
                    out.U32(word);
            for (std::uint32_t word : type.oldTypeHash)
                out.U32(word);
        }
        if (trees)
        {
            if (UsesBlobForm(v))
                WriteBlobTree(out, type.tree);
            else
                WriteRecursiveTree(out, type.tree, v);
        }
    }
    if (v >= 7 && v <= 13)
        out.U32(0);
    out.I32(file.objectCount.value_or(static_cast<std::int32_t>(file.objects.size())));
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        const ObjectRecord& object = file.objects[i];
        if (v >= 14)
            out.Align4();
        if (v <= 13)
            out.I32(static_cast<std::int32_t>(object.localIdentifier));
        else
            out.I64(object.localIdentifier);
        out.U32(object.byteStart.value_or(byteStarts[i]));
        out.U32(object.byteSize.value_or(static_cast<std::uint32_t>(object.data.size())));
        out.I32(object.type);
        if (v <= 15)
            out.I16(object.classID);
        if (v <= 10)
            out.U16(0);
        if (v >= 11 && v <= 16)
            out.I16(object.scriptTypeIndex);
        if (v == 15 || v == 16)
            out.U8(object.stripped);
    }
    if (v >= 11)
    {
        out.I32(file.scriptTypeCount.value_or(static_cast<std::int32_t>(file.scriptTypes.size())));
        for (const ScriptTypeRecord& script : file.scriptTypes)
        {
            out.I32(script.fileIndex);
            if (v >= 14)
            {
                out.Align4();
                out.I64(script.localIdentifier);
            }
            else
                out.I32(static_cast<std::int32_t>(script.localIdentifier));
        }
    }
    out.I32(file.externalCount.value_or(static_cast<std::int32_t>(file.externals.size())));
    for (const ExternalRecord& external : file.externals)
    {
        if (v >= 6)
            out.Text(external.unusedText);
        if (v >= 5)
        {
            for (std::uint32_t word : external.guid)
                out.U32(word);
            out.I32(external.type);
        }
        out.Text(external.path);
    }
    if (v >= 5)
        out.Text(file.trailingText);
    out.Raw(file.extraMetadata);
    return out.Get();
}

inline void PutBigEndianWord(Bytes& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The whole holding file: leading bytes, the serialized file, trailing bytes.
inline Bytes WriteSerializedFile(const FileDescription& file)
{
    const bool newLayout = file.version >= 9;
    // Objects lie 8-aligned; their offsets count from the data offset (versions 9 and later) or
    // from the start (earlier versions, whose objects follow the header).
    std::vector<std::uint32_t> relativeStarts;
    std::uint32_t dataLength = 0;
    for (const ObjectRecord& object : file.objects)
    {
        dataLength = (dataLength + 7) & ~7u;
        relativeStarts.push_back(dataLength);
        dataLength += static_cast<std::uint32_t>(object.data.size());
    }

    Bytes out(file.leadingBytes, 0);
    const size_t start = out.size();
    if (newLayout)
    {
        const Bytes metadata = WriteMetadata(file, relativeStarts);
        const std::uint32_t dataOffset = (kHeader + static_cast<std::uint32_t>(metadata.size()) + 15) & ~15u;
        out.resize(start + kHeader, 0);
        out.insert(out.end(), metadata.begin(), metadata.end());
        out.resize(start + dataOffset, 0);
        for (size_t i = 0; i < file.objects.size(); ++i)
        {
            out.resize(start + dataOffset + relativeStarts[i], 0);
            out.insert(out.end(), file.objects[i].data.begin(), file.objects[i].data.end());
        }
        const std::uint32_t fileSize = static_cast<std::uint32_t>(out.size() - start);
        PutBigEndianWord(out, start, file.metadataSize.value_or(static_cast<std::uint32_t>(metadata.size())));
        PutBigEndianWord(out, start + 4, file.fileSize.value_or(fileSize));
        PutBigEndianWord(out, start + 8, file.version);
        PutBigEndianWord(out, start + 12, file.dataOffset.value_or(dataOffset));
        out[start + 16] = file.endianness.value_or(file.bigEndian ? 1 : 0);
    }
    else
    {
        std::vector<std::uint32_t> absoluteStarts;
        for (std::uint32_t relative : relativeStarts)
            absoluteStarts.push_back(kHeader + relative);
        const Bytes metadata = WriteMetadata(file, absoluteStarts);
        out.resize(start + kHeader, 0);
        for (size_t i = 0; i < file.objects.size(); ++i)
        {
            out.resize(start + absoluteStarts[i], 0);
            out.insert(out.end(), file.objects[i].data.begin(), file.objects[i].data.end());
        }
        out.push_back(file.endianness.value_or(file.bigEndian ? 1 : 0));
        out.insert(out.end(), metadata.begin(), metadata.end());
        const std::uint32_t fileSize = static_cast<std::uint32_t>(out.size() - start);
        PutBigEndianWord(out, start,
                         file.metadataSize.value_or(static_cast<std::uint32_t>(metadata.size() + 1)));
        PutBigEndianWord(out, start + 4, file.fileSize.value_or(fileSize));
        PutBigEndianWord(out, start + 8, file.version);
    }
    out.resize(out.size() + file.trailingBytes, 0xCD);
    return out;
}

// A cacher over a byte vector, cut into blocks of 64 bytes, with the path it reports and,
// optionally, a reported length other than its byte count (bytes past the vector read as zeros).
class VectorCacher : public CacheReaderBase
{
public:
    static constexpr std::uint64_t kBlockSize = 64;

    VectorCacher(Bytes bytes, std::string path, std::uint64_t reportedLength = UINT64_MAX)
        : m_Bytes(std::move(bytes)), m_Path(std::move(path)),
          m_Length(reportedLength == UINT64_MAX ? m_Bytes.size() : reportedLength), m_Zero(kBlockSize, 0)
    {
    }

    void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) override
    {
        std::uint8_t* out = static_cast<std::uint8_t*>(dst);
        for (std::uint64_t i = 0; i < size; ++i)
            out[i] = position + i < m_Bytes.size() ? m_Bytes[position + i] : 0;
    }
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        const std::uint64_t first = static_cast<std::uint64_t>(block) * kBlockSize;
        if (first >= m_Length)
        {
            *begin = *end = m_Zero.data();
            return;
        }
        const std::uint64_t last = std::min(first + kBlockSize, m_Length);
        if (last <= m_Bytes.size())
        {
            *begin = m_Bytes.data() + first;
            *end = m_Bytes.data() + last;
            return;
        }
        // Reported bytes that the vector does not hold read as zeros.
        m_Scratch.assign(kBlockSize, 0);
        DirectRead(m_Scratch.data(), first, last - first);
        *begin = m_Scratch.data();
        *end = m_Scratch.data() + (last - first);
    }
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string(m_Path.c_str()); }
    std::uint64_t GetFileLength() const override { return m_Length; }

private:
    Bytes m_Bytes;
    std::string m_Path;
    std::uint64_t m_Length;
    Bytes m_Zero;
    Bytes m_Scratch;
};
} // namespace serializedtest
