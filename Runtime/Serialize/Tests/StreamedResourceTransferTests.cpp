#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/SerializeIO/StreamedResource.h"

namespace
{
StreamedResource Make(const char* source, std::uint64_t offset, std::uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = source;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

template <class Writer>
std::vector<std::uint8_t> Write(StreamedResource& resource)
{
    dynamic_array<std::uint8_t> buffer(kMemSerialization);
    MemoryBufferCacheWriter cacher(buffer);
    Writer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    resource.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().Finish());
    return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

template <class Reader>
StreamedResource Read(const std::vector<std::uint8_t>& bytes, std::uint64_t* end, bool* outOfBounds)
{
    dynamic_array<std::uint8_t> buffer(kMemSerialization);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBufferCacheReader cacher(buffer);
    Reader reader;
    reader.SetupRead(kNoTransferFlags, kMemSerialization);
    reader.Bind(cacher, 0, bytes.size());
    StreamedResource resource = Make("previous", 7, 7);
    resource.Transfer(reader);
    *outOfBounds = reader.IsOutOfBounds();
    *end = reader.EndRead();
    return resource;
}

// The expected stream: length, characters, zero padding to 4, offset, size; little- or big-endian.
std::vector<std::uint8_t> Expected(const std::string& source, std::uint64_t offset, std::uint64_t size,
                                   bool bigEndian)
{
    const std::size_t padded = (source.size() + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes(4 + padded + 16, 0);
    auto put = [&](std::size_t at, std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const int shift = bigEndian ? 8 * (count - 1 - i) : 8 * i;
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
        }
    };
    put(0, source.size(), 4);
    std::memcpy(bytes.data() + 4, source.data(), source.size());
    put(4 + padded, offset, 8);
    put(12 + padded, size, 8);
    return bytes;
}

TEST(StreamedResourceTransfer, RoundTripsInBothByteOrders)
{
    struct Case
    {
        const char* source;
        std::uint64_t offset, size;
        std::size_t streamBytes;
    };
    const Case cases[] = {
        {"", 0, 0, 20},
        {"clip5", 0x0102030405060708ull, 44100, 28},
        {"Assets/Audio/music.resource", 1ull << 40, 0xFFFFFFFFFFull, 4 + 28 + 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        StreamedResource original = Make(c.source, c.offset, c.size);
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
            const std::vector<std::uint8_t> bytes =
                swapped ? Write<SwappedStreamWriteTransfer>(original) : Write<StreamWriteTransfer>(original);
            EXPECT_EQ(bytes.size(), c.streamBytes);
            EXPECT_EQ(bytes, Expected(c.source, c.offset, c.size, swapped));

            std::uint64_t end = 0;
            bool outOfBounds = true;
            const StreamedResource back = swapped ? Read<SwappedStreamReadTransfer>(bytes, &end, &outOfBounds)
                                                  : Read<StreamReadTransfer>(bytes, &end, &outOfBounds);
            EXPECT_TRUE(back == original);
            EXPECT_EQ(end, bytes.size());
            EXPECT_FALSE(outOfBounds);
        }
    }
}

TEST(StreamedResourceTransfer, SourceLengthBeyondTheObjectIsRefusedWithoutSizingTheString)
{
    // A length of 2^31 - 1 in a 20-byte object: nothing is allocated for it.
    std::vector<std::uint8_t> bytes = Expected("", 16, 32, false);
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    bytes[3] = 0x7F;
    LogCapture capture;
    std::uint64_t end = 0;
    bool outOfBounds = false;
    const StreamedResource back = Read<StreamReadTransfer>(bytes, &end, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    EXPECT_TRUE(back.m_Source.empty());
    EXPECT_FALSE(capture.Entries().empty());
}

TEST(StreamedResourceTransfer, TypeTreeNamesTheThreeFields)
{
    StreamedResource resource;
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, &resource, static_cast<std::int32_t>(sizeof resource));
    builder.Transfer(resource, "Base");
    ASSERT_FALSE(builder.HasFailed());

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "StreamedResource");
    struct Expect
    {
        const char* name;
        const char* type;
        std::int32_t byteSize;
    };
    const Expect fields[] = {{"m_Source", "string", -1}, {"m_Offset", "UInt64", 8}, {"m_Size", "UInt64", 8}};
    TypeTreeIterator field = root.FirstChild();
    for (const Expect& expect : fields)
    {
        SCOPED_TRACE(expect.name);
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), expect.name);
        EXPECT_STREQ(field.Type(), expect.type);
        EXPECT_EQ(field.GetNode().m_ByteSize, expect.byteSize);
        EXPECT_EQ(field.GetNode().m_MetaFlag & 0x1u, 0x1u);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    const TypeTreeIterator array = root.FirstChild().FirstChild();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_STREQ(array.FirstChild().Name(), "size");
    EXPECT_STREQ(array.FirstChild().Next().Name(), "data");
    EXPECT_STREQ(array.FirstChild().Next().Type(), "char");
}
} // namespace
