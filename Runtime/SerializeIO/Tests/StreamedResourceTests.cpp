#include <cstdint>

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

} // namespace
