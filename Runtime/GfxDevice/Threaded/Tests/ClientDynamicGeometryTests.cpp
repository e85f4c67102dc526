// The client's dynamic geometry: chunks staged by the client arrive in the real device's buffer
// with the same bytes and draws as when the device is used directly, and releases or draws of
// nothing send nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/Tests/TraceGfxDevice.h"

namespace
{
RecordingGeometryBuffer& RealGeometry(GfxDevice& device, TracedDeviceMode mode)
{
    GfxDevice& real = mode == kDirect ? device : *static_cast<GfxDeviceClient&>(device).GetRealDevice();
    return *static_cast<RecordingGeometryBuffer*>(real.GetDynamicGeometryBuffer());
}

struct Drawn
{
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<int> record;
};

std::vector<Drawn> Collect(GfxDevice& device, TracedDeviceMode mode)
{
    std::vector<Drawn> drawn;
    for (const RecordingGeometryBuffer::Draw& draw : RealGeometry(device, mode).draws)
    {
        Drawn d{draw.vertices, draw.indices, {int(draw.channelMask), int(draw.availableChannelMask), draw.stride}};
        for (const DynamicGeometryDrawRecord& r : draw.records)
            d.record.insert(d.record.end(), {r.topology, r.firstIndex, r.indexCount, r.baseVertex, r.firstVertex,
                                             r.vertexCount});
        d.record.push_back(draw.declaration != nullptr ? int(draw.declaration->key.wantedChannels) : -1);
        drawn.push_back(d);
    }
    return drawn;
}

std::vector<Drawn> DrawChunks(TracedDeviceMode mode)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(mode, trace);
    DynamicGeometryBuffer* geometry = device->GetDynamicGeometryBuffer();
    EXPECT_NE(geometry, nullptr);
    VertexDeclarationKey key{};
    key.wantedChannels = 5;
    VertexDeclaration* declaration = device->GetVertexDeclaration(key);

    DynamicGeometryChunk chunk;
    EXPECT_TRUE(geometry->GetChunk(12, 8, 12, kPrimitiveTriangles, chunk));
    for (int i = 0; i < 12 * 8; ++i)
        static_cast<std::uint8_t*>(chunk.vertices)[i] = static_cast<std::uint8_t>(i * 3);
    for (int i = 0; i < 12; ++i)
        chunk.indices[i] = static_cast<std::uint16_t>(11 - i);
    // More than was taken is clamped to what the chunk holds.
    geometry->ReleaseChunk(chunk, 4, 100);
    geometry->DrawChunk(chunk, 5, 7, declaration, nullptr, 0);

    DynamicGeometryChunk unindexed;
    EXPECT_TRUE(geometry->GetChunk(16, 3, 0, kPrimitiveTriangles, unindexed));
    std::memset(unindexed.vertices, 0x5A, 48);
    geometry->ReleaseChunk(unindexed, 3, 0);
    const DynamicGeometryDrawRange range{16, 0, 3, 0, 0};
    geometry->DrawChunk(unindexed, 1, 1, declaration, &range, 1);
    // Through the worker a first range of no vertices sends no draw.
    const DynamicGeometryDrawRange empty{16, 0, 0, 0, 0};
    if (mode == kThreaded)
        geometry->DrawChunk(unindexed, 1, 1, declaration, &empty, 1);

    DynamicGeometryChunk nothing;
    EXPECT_TRUE(geometry->GetChunk(16, 0, 0, kPrimitiveTriangles, nothing)) << "an empty chunk is granted";
    geometry->ReleaseChunk(nothing, 0, 0);
    DynamicGeometryChunk indexedWithoutIndices;
    EXPECT_TRUE(geometry->GetChunk(16, 4, 6, kPrimitiveTriangles, indexedWithoutIndices));
    geometry->ReleaseChunk(indexedWithoutIndices, 4, 0);
    device->FinishRendering();

    std::vector<Drawn> drawn = Collect(*device, mode);
    DestroyTracedDevice(device);
    return drawn;
}

// Dynamic geometry jobs: job i fills its vertices with bytes (i + 1) * 16 + n and its indices
// with the vertex numbers of the whole chunk.
struct JobData
{
    DynamicGeometryJobDesc* descs;
};

void WriteJobGeometry(void* data, unsigned index)
{
    const DynamicGeometryJobDesc& desc = static_cast<JobData*>(data)->descs[index];
    for (std::uint32_t n = 0; desc.vertices != nullptr && n < desc.vertexCount * desc.stride; ++n)
        static_cast<std::uint8_t*>(desc.vertices)[n] = static_cast<std::uint8_t>((index + 1) * 16 + n);
    for (std::uint32_t n = 0; desc.indices != nullptr && n < desc.indexCount; ++n)
        desc.indices[n] = static_cast<std::uint16_t>(index * 3 + n % 2);
}

std::vector<Drawn> DrawJobChunk(TracedDeviceMode mode)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(mode, trace);
    VertexDeclarationKey key{};
    key.wantedChannels = 1;
    VertexDeclaration* declaration = device->GetVertexDeclaration(key);
    DynamicGeometryJobDesc descs[2] = {{nullptr, nullptr, 3, 3, 12}, {nullptr, nullptr, 2, 3, 12}};
    JobData data{descs};
    DynamicGeometryChunk chunk;
    device->ScheduleDynamicGeometryJobs(&WriteJobGeometry, nullptr, nullptr, &data, 2, kPrimitiveTriangles, &chunk);
    const DynamicGeometryDrawRange range{12, 0, 5, 0, 6};
    device->GetDynamicGeometryBuffer()->DrawChunk(chunk, 1, 1, declaration, &range, 1);
    device->FinishRendering();
    std::vector<Drawn> drawn = Collect(*device, mode);
    DestroyTracedDevice(device);
    return drawn;
}

bool operator==(const Drawn& a, const Drawn& b)
{
    return a.vertices == b.vertices && a.indices == b.indices && a.record == b.record;
}

TEST(ClientDynamicGeometry, StagedChunksReachTheRealBufferAsTheyDoDirectly)
{
    const std::vector<Drawn> direct = DrawChunks(kDirect);
    ASSERT_EQ(direct.size(), 2u) << "the two chunks drawn";
    EXPECT_EQ(direct[0].vertices.size(), 48u);
    EXPECT_EQ(direct[0].indices.size(), 12u);
    EXPECT_EQ(direct[1].vertices, std::vector<std::uint8_t>(48, 0x5A));
    EXPECT_EQ(DrawChunks(kThreaded), direct);
    EXPECT_EQ(DrawChunks(kClientOnCallingThread), direct);
}

TEST(ClientDynamicGeometry, GeometryJobsWriteTheRealChunkThatTheDrawThenFinds)
{
    const std::vector<Drawn> direct = DrawJobChunk(kDirect);
    ASSERT_EQ(direct.size(), 1u);
    ASSERT_EQ(direct[0].vertices.size(), 60u) << "five vertices of 12 bytes";
    EXPECT_EQ(direct[0].vertices[0], 16);
    EXPECT_EQ(direct[0].vertices[36], 32) << "the second job's vertices follow the first's";
    EXPECT_EQ(direct[0].indices, (std::vector<std::uint16_t>{0, 1, 0, 3, 4, 3}));
    EXPECT_EQ(DrawJobChunk(kThreaded), direct);
    EXPECT_EQ(DrawJobChunk(kClientOnCallingThread), direct);
}
} // namespace
