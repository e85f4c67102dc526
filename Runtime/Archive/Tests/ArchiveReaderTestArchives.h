#pragma once
// Test helper: builds "MoxelFS" and legacy "MoxelWeb" archives in memory with the outside codec
// libraries (liblz4, liblz4hc, liblzma), so the reader is checked against data it did not make.
// Blocks are given as plain bytes with the codec and streamed flag to store them with; the block
// info may be compressed and placed in front of the data or behind it.

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Archive/Tests/ArchiveTestBytes.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

namespace archivetest
{
// Bytes that compress but are not trivially repetitive.
inline std::string MakePayload(size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        const std::uint32_t r = state >> 16;
        bytes[i] = (r & 7) < 5 ? static_cast<char>('a' + (i / 13 + seed) % 26) : static_cast<char>(r);
    }
    return bytes;
}

inline std::string CompressLZ4(const std::string& data, bool highCompression)
{
    std::string out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))), '\0');
    const int size = highCompression
                         ? LZ4_compress_HC(data.data(), out.data(), static_cast<int>(data.size()),
                                           static_cast<int>(out.size()), 9)
                         : LZ4_compress_default(data.data(), out.data(), static_cast<int>(data.size()),
                                                static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

// 5 property bytes and a raw LZMA1 stream without an end marker. dictionaryInProperties, when
// not 0, replaces the dictionary size written into the properties.
inline std::string CompressLZMA(const std::string& data, std::uint32_t dictionaryInProperties = 0)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t properties[5];
    lzma_properties_encode(&filters[0], properties);
    if (dictionaryInProperties != 0)
    {
        for (int i = 0; i < 4; ++i)
            properties[1 + i] = static_cast<std::uint8_t>(dictionaryInProperties >> (8 * i));
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return std::string();
    std::string out(data.size() + data.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
        result = lzma_code(&stream, LZMA_FINISH);
    out.resize(stream.total_out);
    lzma_end(&stream);
    // The raw encoder ends with an end marker; the reader knows the size and accepts it too.
    return std::string(reinterpret_cast<const char*>(properties), 5) + out;
}

// The .lzma ("alone") layout of the legacy web stream: properties, an 8-byte size, the stream.
inline std::string CompressLZMAAlone(const std::string& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return std::string();
    std::string out(data.size() + data.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
        result = lzma_code(&stream, LZMA_FINISH);
    out.resize(stream.total_out);
    lzma_end(&stream);
    return out;
}

inline std::string Compress(const std::string& data, int type)
{
    switch (type)
    {
    case kCompressionLZMA:
        return CompressLZMA(data);
    case kCompressionLZ4:
        return CompressLZ4(data, false);
    case kCompressionLZ4HC:
        return CompressLZ4(data, true);
    default:
        return data;
    }
}

struct TestBlock
{
    std::string data; // uncompressed bytes
    int type;
    bool streamed;
    std::string stored; // filled by Build unless given
    // Written as the uncompressed size instead of the data's size when not 0.
    std::uint32_t declaredSize = 0;
};

struct TestNode
{
    std::uint64_t offset;
    std::uint64_t size;
    std::string path;
};

struct TestArchive
{
    std::vector<TestBlock> blocks;
    std::vector<TestNode> nodes;
    int blocksInfoType = kCompressionNone;
    bool blocksInfoAtEnd = false;
    // Replaces the header's archive size when not 0.
    std::uint64_t sizeOverride = 0;
    std::uint32_t uncompressedInfoOverride = 0;

    // The uncompressed stream: every block's bytes in order.
    std::string Stream() const
    {
        std::string all;
        for (const TestBlock& block : blocks)
            all += block.data;
        return all;
    }

    std::string Build()
    {
        ArchiveBytes info;
        info.Zeros(16).U32(static_cast<std::uint32_t>(blocks.size()));
        std::string data;
        for (TestBlock& block : blocks)
        {
            if (block.stored.empty())
                block.stored = Compress(block.data, block.type);
            const std::uint16_t flags =
                static_cast<std::uint16_t>(block.type | (block.streamed ? int(kStorageBlockStreamed) : 0));
            info.U32(block.declaredSize != 0 ? block.declaredSize
                                             : static_cast<std::uint32_t>(block.data.size()))
                .U32(static_cast<std::uint32_t>(block.stored.size()))
                .U16(flags);
            data += block.stored;
        }
        info.U32(static_cast<std::uint32_t>(nodes.size()));
        for (const TestNode& node : nodes)
            info.U64(node.offset).U64(node.size).U32(0).Str(node.path);
        const std::string storedInfo = Compress(info.Bytes(), blocksInfoType);

        const std::uint32_t flags = static_cast<std::uint32_t>(blocksInfoType) |
                                    kArchiveBlocksInfoHasDirectory |
                                    (blocksInfoAtEnd ? std::uint32_t(kArchiveBlocksInfoAtEnd) : 0u);
        ArchiveBytes header;
        header.Str("MoxelFS").U32(6).Str("5.x.x").Str("test");
        const std::uint64_t headerSize = header.Size() + 8 + 4 + 4 + 4;
        const std::uint64_t total = headerSize + storedInfo.size() + data.size();
        header.U64(sizeOverride != 0 ? sizeOverride : total)
            .U32(static_cast<std::uint32_t>(storedInfo.size()))
            .U32(uncompressedInfoOverride != 0 ? uncompressedInfoOverride
                                               : static_cast<std::uint32_t>(info.Size()))
            .U32(flags);
        return blocksInfoAtEnd ? header.Bytes() + data + storedInfo : header.Bytes() + storedInfo + data;
    }
};
} // namespace archivetest
