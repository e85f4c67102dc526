#include "Runtime/Serialize/SerializedFileFormat.h"

#include "Runtime/Serialize/TypeTree.h"

namespace
{
std::uint32_t ReadBigEndianWord(const std::uint8_t* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

const char kReferencePrefix[] = "PPtr<";
const size_t kReferencePrefixLength = sizeof(kReferencePrefix) - 1;
} // namespace

void DecodeSerializedFileHeader(const std::uint8_t bytes[kSerializedFileHeaderSize],
                                SerializedFileHeader& out)
{
    out.metadataSize = ReadBigEndianWord(bytes);
    out.fileSize = ReadBigEndianWord(bytes + 4);
    out.version = ReadBigEndianWord(bytes + 8);
    out.dataOffset = ReadBigEndianWord(bytes + 12);
    out.endianness = bytes[16];
}

SerializedFileHeaderCheck CheckSerializedFileHeader(const SerializedFileHeader& header,
                                                    std::uint64_t startOffset, std::uint64_t availableLength,
                                                    SerializedFileLayout& layout)
{
    if (header.metadataSize == 0xFFFFFFFFu || header.version == 1)
        return kSerializedFileHeaderInvalid;
    if (header.version > kCurrentSerializedFileVersion)
        return kSerializedFileHeaderTooNew;

    const std::uint64_t fileEnd = startOffset + header.fileSize;
    if (fileEnd > availableLength)
        return kSerializedFileHeaderInvalid;

    if (header.version >= 9)
    {
        if (header.fileSize < header.dataOffset || header.fileSize == 0 || header.fileSize == 0xFFFFFFFFu)
            return kSerializedFileHeaderInvalid;
        // The metadata must lie inside the file before a buffer is sized from its length.
        if (kSerializedFileHeaderSize + static_cast<std::uint64_t>(header.metadataSize) > header.fileSize)
            return kSerializedFileHeaderInvalid;
        layout.endiannessPosition = 16;
        layout.metadataPosition = kSerializedFileHeaderSize;
        layout.metadataSize = header.metadataSize;
        layout.dataOffset = header.dataOffset;
        layout.objectBound = header.fileSize;
        return kSerializedFileHeaderValid;
    }

    if (header.metadataSize == 0 || header.fileSize < header.metadataSize)
        return kSerializedFileHeaderInvalid;
    layout.endiannessPosition = header.fileSize - header.metadataSize;
    layout.metadataPosition = layout.endiannessPosition + 1;
    layout.metadataSize = header.metadataSize - 1;
    layout.dataOffset = 0;
    layout.objectBound = header.fileSize - header.metadataSize;
    return kSerializedFileHeaderValid;
}

std::uint32_t GetSerializedObjectRecordSize(std::uint32_t version)
{
    switch (version)
    {
    case 14:
        return 24;
    case 15:
        return 25;
    case 16:
        return 23;
    default:
        return 20;
    }
}

core::string GetReferencedClassName(const TypeTreeIterator& node)
{
    if (node.IsNull())
        return core::string();
    const char* type = node.Type();
    const size_t length = std::strlen(type);
    if (length <= kReferencePrefixLength + 1 ||
        std::strncmp(type, kReferencePrefix, kReferencePrefixLength) != 0 ||
        type[kReferencePrefixLength] == '$')
        return core::string();
    return core::string(type + kReferencePrefixLength, length - kReferencePrefixLength - 1);
}

core::string GetReferencedScriptClassName(const TypeTreeIterator& node)
{
    if (node.IsNull())
        return core::string();
    const char* type = node.Type();
    const size_t length = std::strlen(type);
    const size_t prefixLength = kReferencePrefixLength + 1;
    if (length <= prefixLength || std::strncmp(type, kReferencePrefix, kReferencePrefixLength) != 0 ||
        type[kReferencePrefixLength] != '$')
        return core::string();
    return core::string(type + prefixLength, length - prefixLength - 1);
}
