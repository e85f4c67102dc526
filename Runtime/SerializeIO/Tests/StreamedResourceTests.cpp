#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/SerializeIO/StreamedResource.h"

namespace
{
StreamedResource Make(const char* source, std::uint64_t offset, std::uint64_t size,
                      MemLabelIdentifier label = kMemString)
{
    StreamedResource resource;
    resource.m_Source = core::string(source, label);
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

TEST(StreamedResource, EqualityComparesTextOffsetAndSize)
{
    struct Case
    {
        StreamedResource a, b;
        bool equal;
    };
    const Case cases[] = {
        {Make("clip.resource", 16, 4096), Make("clip.resource", 16, 4096, kMemAudio), true},
        {Make("", 0, 0), StreamedResource(), true},
        {Make("clip.resource", 16, 4096), Make("clip.resource", 16, 4097), false},
        {Make("clip.resource", 16, 4096), Make("clip.resource", 17, 4096), false},
        {Make("clip.resource", 16, 4096), Make("clip.resourcf", 16, 4096), false},
        {Make("clip", 16, 4096), Make("clip.resource", 16, 4096), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.m_Source.c_str() << " vs " << c.b.m_Source.c_str());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// Records the fields a body hands to its visitor.
struct FieldRecorder
{
    struct Field
    {
        std::string name;
        std::uint32_t metaFlags;
        const void* address;
    };
    template <typename T>
    void Transfer(T& data, const char* name, std::uint32_t metaFlags = 0)
    {
        fields.push_back({name, metaFlags, &data});
    }
    std::vector<Field> fields;
};

TEST(StreamedResource, BodyTransfersSourceOffsetAndSizeInOrder)
{
    StreamedResource resource = Make("a", 1, 2);
    FieldRecorder recorder;
    resource.Transfer(recorder);
    ASSERT_EQ(recorder.fields.size(), 3u);
    const std::string names[] = {"m_Source", "m_Offset", "m_Size"};
    const void* addresses[] = {&resource.m_Source, &resource.m_Offset, &resource.m_Size};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.fields[i].name, names[i]);
        EXPECT_EQ(recorder.fields[i].metaFlags, 0x1u);
        EXPECT_EQ(recorder.fields[i].address, addresses[i]);
    }
    EXPECT_STREQ(StreamedResource::GetTypeString(), "StreamedResource");
}
} // namespace
