// The client's dynamic geometry: chunks staged by the client arrive in the real device's buffer
// with the same bytes and draws as when the device is used directly, and releases or draws of
// nothing send nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

    std::vector<Drawn> drawn;
    for (const RecordingGeometryBuffer::Draw& draw : RealGeometry(*device, mode).draws)
    {
        Drawn d{draw.vertices, draw.indices, {int(draw.channelMask), int(draw.availableChannelMask), draw.stride}};
        for (const DynamicGeometryDrawRecord& r : draw.records)
            d.record.insert(d.record.end(), {r.topology, r.firstIndex, r.indexCount, r.baseVertex, r.firstVertex,
                                             r.vertexCount});
        d.record.push_back(draw.declaration != nullptr ? int(draw.declaration->key.wantedChannels) : -1);
        drawn.push_back(d);
    }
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
} // namespace
