// Mesh upload over a recording device: which buffers are created, updated and deleted with which
// bytes, quad and strip sub-meshes followed by their triangle lists, static and dynamic meshes,
// the draw-time buffer query, and the CPU copy freed for meshes that are no longer readable.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/MeshStrips.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct BufferCall
{
    enum Kind
    {
        kCreate,
        kUpdate,
        kDelete
    } kind;
    GfxBuffer* buffer;
    GfxBufferDesc desc;
    std::uint32_t flags;
};

// Records every buffer call and keeps the bytes each buffer last received.
class UploadRecordingDevice : public NullGfxDevice
{
public:
    ~UploadRecordingDevice() override { ReleaseDefaultVertexBuffers(); }
    std::uint32_t GetDefaultVertexChannels() const override { return defaultChannels; }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        GfxBuffer* buffer = NullGfxDevice::CreateBuffer(desc, data, flags);
        calls.push_back({BufferCall::kCreate, buffer, desc, flags});
        Store(buffer, data);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override
    {
        calls.push_back({BufferCall::kUpdate, buffer, buffer->GetDesc(), flags});
        Store(buffer, data);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        if (buffer != nullptr)
            calls.push_back({BufferCall::kDelete, buffer, buffer->GetDesc(), 0});
        contents.erase(buffer);
        NullGfxDevice::DeleteBuffer(buffer);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { names[buffer] = name; }

    std::vector<std::uint16_t> Indices(GfxBuffer* buffer)
    {
        const std::vector<std::uint8_t>& bytes = contents.at(buffer);
        std::vector<std::uint16_t> indices(bytes.size() / 2);
        std::memcpy(indices.data(), bytes.data(), bytes.size());
        return indices;
    }
    int Count(BufferCall::Kind kind) const
    {
        int n = 0;
        for (const BufferCall& call : calls)
            n += call.kind == kind ? 1 : 0;
        return n;
    }

    std::uint32_t defaultChannels = 0;
    std::vector<BufferCall> calls;
    std::map<GfxBuffer*, std::vector<std::uint8_t>> contents;
    std::map<GfxBuffer*, std::string> names;

private:
    void Store(GfxBuffer* buffer, const void* data)
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
        contents[buffer] = bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + buffer->GetSize())
                                            : std::vector<std::uint8_t>();
    }
};

class MeshUploadTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetCurrentThreadGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        MeshTest::TearDown();
        SetCurrentThreadGfxDevice(nullptr);
    }

    Mesh* MakeGrid(std::uint32_t vertexCount)
    {
        std::vector<Vector3f> positions;
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            positions.emplace_back(float(i), float(i % 3), 0.5f * float(i));
        return MakeMesh(positions);
    }

    UploadRecordingDevice m_Device;
};
} // namespace

TEST(MeshStrips, UnrollFlipsOddWindowsAndSkipsRepeatedIndices)
{
    struct Case
    {
        std::vector<std::uint16_t> strip;
        std::vector<std::uint32_t> triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1, 2, 2, 3}, {0, 1, 2}},
        {{0, 1}, {}},
        {{5, 5, 5}, {}},
    };
    for (const Case& c : cases)
    {
        const std::int32_t n = static_cast<std::int32_t>(c.strip.size());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), n) * 3, c.triangles.size());
        std::vector<std::uint32_t> wide(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountTrianglesInStrip(wide.data(), n) * 3, c.triangles.size());

        std::vector<std::uint32_t> out(c.triangles.size() + 1, 0xDEAD);
        Destripify(c.strip.data(), n, out.data());
        EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.end() - 1), c.triangles);
        EXPECT_EQ(out.back(), 0xDEADu) << "wrote past its triangles";
        std::vector<std::int32_t> signedStrip(c.strip.begin(), c.strip.end());
        std::vector<std::uint32_t> fromSigned(c.triangles.size());
        Destripify(signedStrip.data(), n, fromSigned.data());
        EXPECT_EQ(fromSigned, c.triangles);

        // Appending keeps what the vector held.
        dynamic_array<std::uint16_t> narrow(kMemTempAlloc);
        for (std::uint16_t v : {9, 8, 7, 6, 5})
            narrow.push_back(v);
        ASSERT_TRUE(AppendDestripified(c.strip.data(), n, narrow));
        ASSERT_EQ(narrow.size(), 5 + c.triangles.size());
        EXPECT_EQ(narrow[0], 9);
        EXPECT_EQ(narrow[4], 5);
        for (size_t i = 0; i < c.triangles.size(); ++i)
            EXPECT_EQ(narrow[5 + i], c.triangles[i]);
        dynamic_array<std::uint32_t> appended(kMemTempAlloc);
        ASSERT_TRUE(AppendDestripified(wide.data(), n, appended));
        EXPECT_EQ(std::vector<std::uint32_t>(appended.begin(), appended.end()), c.triangles);
    }
}

TEST(MeshStrips, StripifyGivesOneStripDrawingTheSameTriangles)
{
    // A 3x3 grid of quads: manifold, so the stripifier joins it into one strip.
    std::vector<std::uint32_t> triangles;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
        {
            const std::uint32_t a = y * 4 + x;
            for (std::uint32_t v : {a, a + 4, a + 1, a + 1, a + 4, a + 5})
                triangles.push_back(v);
        }
    dynamic_array<std::int32_t> strip(kMemTempAlloc);
    ASSERT_TRUE(Stripify(triangles.data(), static_cast<std::int32_t>(triangles.size()), strip));
    std::vector<std::uint32_t> back(3 * CountTrianglesInStrip(reinterpret_cast<const std::uint32_t*>(strip.data()),
                                                              static_cast<std::int32_t>(strip.size())));
    Destripify(strip.data(), static_cast<std::int32_t>(strip.size()), back.data());
    // Same triangles with the same windings (each compared as its rotation starting at the smallest).
    auto canonical = [](std::vector<std::uint32_t> list) {
        std::vector<std::array<std::uint32_t, 3>> out;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            std::array<std::uint32_t, 3> tri = {list[t], list[t + 1], list[t + 2]};
            while (tri[0] > tri[1] || tri[0] > tri[2])
                tri = {tri[1], tri[2], tri[0]};
            out.push_back(tri);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(canonical(back), canonical(triangles));

    EXPECT_FALSE(Stripify(triangles.data(), 0, strip));
    EXPECT_TRUE(strip.empty());
    // Three triangles on one edge: the stripifier refuses, the output stays empty.
    const std::uint32_t nonManifold[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(Stripify(nonManifold, 9, strip));
    EXPECT_TRUE(strip.empty());
}

TEST_F(MeshUploadTest, AMeshWithoutVerticesUploadsNothing)
{
    Mesh* mesh = Make<Mesh>();
    EXPECT_TRUE(mesh->UploadMeshData());
    EXPECT_TRUE(m_Device.calls.empty());
    MeshBuffers out;
    std::memset(&out, 0x5A, sizeof(out));
    EXPECT_FALSE(mesh->GetMeshBuffers(out, kShaderChannelsAll, nullptr, false));
    EXPECT_EQ(out.indexBuffer, nullptr);
    EXPECT_EQ(out.vertexStreamCount, 0);
    EXPECT_EQ(out.vertexDecl, nullptr);
}

TEST_F(MeshUploadTest, QuadsAndStripsFollowTheOwnIndicesAsTriangleLists)
{
    Mesh* mesh = MakeGrid(8);
    mesh->SetName("grid");
    mesh->SetSubMeshCount(4, false);
    const std::vector<std::uint16_t> triangles = {0, 1, 2};
    const std::vector<std::uint16_t> quads = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<std::uint16_t> strip = {0, 1, 2, 2, 3};
    const std::vector<std::uint16_t> strip2 = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices16(triangles.data(), 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(quads.data(), 8, 1, kMeshTopologyQuads));
    ASSERT_TRUE(mesh->SetIndices16(strip.data(), 5, 2, kMeshTopologyTriangleStrip));
    ASSERT_TRUE(mesh->SetIndices16(strip2.data(), 4, 3, kMeshTopologyTriangleStrip));
    ASSERT_TRUE(mesh->UploadMeshData());

    MeshBuffers out = {};
    ASSERT_TRUE(mesh->GetMeshBuffers(out, 1u << kShaderChannelVertex, nullptr, false));
    ASSERT_NE(out.indexBuffer, nullptr);
    const std::vector<std::uint16_t> expected = {
        0, 1, 2,                                       // own: triangles
        0, 1, 2, 3, 4, 5, 6, 7,                        // own: quads
        0, 1, 2, 2, 3,                                 // own: strip
        0, 1, 2, 3,                                    // own: strip
        0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7,            // quads as triangles
        0, 1, 2,                                       // first strip
        0, 1, 2, 2, 1, 3,                              // second strip
    };
    EXPECT_EQ(m_Device.Indices(out.indexBuffer), expected);
    EXPECT_EQ(m_Device.names[out.indexBuffer], "grid");
    // The converted list lives in temporary memory: the device was told to copy it.
    for (const BufferCall& call : m_Device.calls)
    {
        if (call.buffer == out.indexBuffer)
        {
            EXPECT_EQ(call.flags, 0u);
        }
    }
    EXPECT_EQ(mesh->GetSubMesh(1).convertedFirstByte, 2u * 20);
    EXPECT_EQ(mesh->GetSubMesh(1).convertedIndexCount, 12u);
    EXPECT_EQ(mesh->GetSubMesh(2).convertedFirstByte, 2u * 32);
    EXPECT_EQ(mesh->GetSubMesh(2).convertedIndexCount, 3u);
    EXPECT_EQ(mesh->GetSubMesh(3).convertedFirstByte, 2u * 35);
    EXPECT_EQ(mesh->GetSubMesh(3).convertedIndexCount, 6u);
    // The device vertices are the mesh's bytes.
    ASSERT_EQ(out.vertexStreamCount, 1);
    const std::vector<std::uint8_t>& bytes = m_Device.contents.at(out.vertexStreams[0].buffer);
    ASSERT_EQ(bytes.size(), mesh->GetVertexData().GetDataSize());
    EXPECT_EQ(std::memcmp(bytes.data(), mesh->GetVertexData().GetDataPtr(), bytes.size()), 0);
    EXPECT_EQ(out.vertexStreams[0].stride, 12u);
}

TEST_F(MeshUploadTest, TriangleListsUploadStraightFromTheSharedBlock)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ASSERT_TRUE(mesh->UploadMeshData());
    ASSERT_EQ(m_Device.Count(BufferCall::kCreate), 2);
    for (const BufferCall& call : m_Device.calls)
        EXPECT_EQ(call.flags, 1u) << "block data stays valid until the device is done";
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);
    // The upload's own reference on the block went back through the device.
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), 1);
    // Nothing dirty: a second upload calls the device for nothing.
    ASSERT_TRUE(mesh->UploadMeshData());
    EXPECT_EQ(m_Device.calls.size(), 2u);
}

TEST_F(MeshUploadTest, DynamicMeshesUpdateInPlaceStaticOnesRecreate)
{
    struct Case
    {
        bool dynamic;
        int creates;
        int updates;
        int deletes;
    };
    for (const Case& c : {Case{false, 1, 0, 1}, Case{true, 0, 1, 0}})
    {
        Mesh* mesh = MakeGrid(4);
        if (c.dynamic)
            mesh->MarkDynamic();
        ASSERT_TRUE(mesh->UploadMeshData());
        MeshBuffers before = {};
        ASSERT_TRUE(mesh->GetMeshBuffers(before, 1, nullptr, false));
        EXPECT_EQ(before.vertexStreams[0].buffer->GetDesc().usage,
                  c.dynamic ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic);
        m_Device.calls.clear();

        const std::vector<Vector3f> moved = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
        ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
        MeshBuffers after = {};
        ASSERT_TRUE(mesh->GetMeshBuffers(after, 1, nullptr, false));
        EXPECT_EQ(m_Device.Count(BufferCall::kCreate), c.creates) << c.dynamic;
        EXPECT_EQ(m_Device.Count(BufferCall::kUpdate), c.updates) << c.dynamic;
        EXPECT_EQ(m_Device.Count(BufferCall::kDelete), c.deletes) << c.dynamic;
        const std::vector<std::uint8_t>& bytes = m_Device.contents.at(after.vertexStreams[0].buffer);
        float first[3];
        std::memcpy(first, bytes.data(), sizeof(first));
        EXPECT_EQ(first[0], 9.0f);
        if (c.dynamic)
        {
            EXPECT_EQ(after.vertexStreams[0].buffer, before.vertexStreams[0].buffer);
        }

        // A new vertex count changes the size: even a dynamic buffer is made anew.
        m_Device.calls.clear();
        ASSERT_TRUE(mesh->SetVertices(moved.data(), 3));
        ASSERT_TRUE(mesh->UploadMeshData());
        EXPECT_EQ(m_Device.Count(BufferCall::kCreate), 1);
        EXPECT_EQ(m_Device.Count(BufferCall::kUpdate), 0);
        Destroy(mesh);
    }
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 0) << "destroyed meshes delete their buffers";
}

TEST_F(MeshUploadTest, APreparedDrawKeepsTheHolderItAcquired)
{
    Mesh* mesh = MakeGrid(3);
    ASSERT_TRUE(mesh->UploadMeshData());
    MeshGpuBuffers* held = mesh->AcquireGpuBuffers();
    GfxBuffer* heldStream = held->vertexStreams[0].buffer;
    const std::vector<Vector3f> two = {{1, 1, 1}, {2, 2, 2}};
    ASSERT_TRUE(mesh->SetVertices(two.data(), 2));
    ASSERT_TRUE(mesh->UploadMeshData());
    EXPECT_EQ(held->vertexStreams[0].buffer, heldStream) << "the old record keeps its fields";
    EXPECT_EQ(held->vertexStreams[0].stride, 12u);
    MeshGpuBuffers* current = mesh->AcquireGpuBuffers();
    EXPECT_NE(current, held) << "the upload changed a copy";
    EXPECT_EQ(held->GetRefCount(), 1);
    current->Release();
    held->Release();
}

TEST_F(MeshUploadTest, MeshesOfOneLayoutShareOneVertexFormat)
{
    Mesh* a = MakeGrid(3);
    Mesh* b = MakeGrid(5);
    Mesh* c = MakeGrid(3);
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    ASSERT_TRUE(c->SetNormals(normals.data(), 3));
    for (Mesh* mesh : {a, b, c})
        ASSERT_TRUE(mesh->UploadMeshData());
    MeshGpuBuffers* ha = a->AcquireGpuBuffers();
    MeshGpuBuffers* hb = b->AcquireGpuBuffers();
    MeshGpuBuffers* hc = c->AcquireGpuBuffers();
    EXPECT_EQ(ha->vertexFormat, hb->vertexFormat);
    EXPECT_NE(ha->vertexFormat, hc->vertexFormat);
    EXPECT_EQ(hc->vertexFormat->GetChannelMask(), 0x3u);
    for (MeshGpuBuffers* holder : {ha, hb, hc})
        holder->Release();
}

TEST_F(MeshUploadTest, MissingWantedChannelsGetTheDeviceDefaultStreams)
{
    m_Device.defaultChannels = kShaderChannelsAll;
    Mesh* mesh = MakeGrid(4);
    const std::uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                 (1u << kShaderChannelColor);
    MeshBuffers out = {};
    ASSERT_TRUE(mesh->GetMeshBuffers(out, wanted, nullptr, false));
    ASSERT_EQ(out.vertexStreamCount, 3);
    EXPECT_EQ(out.vertexStreams[1].buffer, m_Device.GetDefaultVertexBuffer(kDefaultVertexBufferNormal, 4).buffer);
    EXPECT_EQ(out.vertexStreams[2].buffer, m_Device.GetDefaultVertexBuffer(kDefaultVertexBufferPosition, 4).buffer);
    EXPECT_NE(out.vertexDecl, nullptr);

    // vertexBuffersOnly appends the streams to what the caller holds and leaves the rest.
    MeshBuffers partial = {};
    GfxBuffer marker;
    partial.indexBuffer = &marker;
    ASSERT_TRUE(mesh->GetMeshBuffers(partial, wanted, nullptr, true));
    EXPECT_EQ(partial.indexBuffer, &marker);
    EXPECT_EQ(partial.vertexStreamCount, 1);
    EXPECT_EQ(partial.vertexDecl, nullptr);
}

TEST_F(MeshUploadTest, MeshesNoLongerReadableFreeTheirCpuCopy)
{
    struct Case
    {
        const char* name;
        bool readable;
        bool argument;
        bool skinned;
        bool freed;
    };
    const Case cases[] = {
        {"readable, asked to stay", true, false, false, false},
        {"readable, asked to free", true, true, false, true},
        {"not readable", false, false, false, true},
        {"skinned keeps its data", false, true, true, false},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        mesh->SetIsReadable(c.readable);
        if (c.skinned)
            mesh->GetWritableMeshData().m_Skin.resize(3);
        mesh->UploadAndReleaseCpuData(c.argument);
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() == nullptr, c.freed) << c.name;
        EXPECT_EQ(mesh->GetTotalIndexCount() == 0, c.freed) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), 3u) << c.name;
        Vector3f positions[3];
        EXPECT_EQ(mesh->GetVertices(positions), !c.freed) << c.name;
        // The device copy stays drawable either way.
        MeshBuffers out = {};
        EXPECT_TRUE(mesh->GetMeshBuffers(out, 1, nullptr, false)) << c.name;
        EXPECT_NE(out.indexBuffer, nullptr) << c.name;
        Destroy(mesh);
    }
}

TEST_F(MeshUploadTest, WithoutADeviceNothingIsFreedAndUnloadMarksDirty)
{
    SetCurrentThreadGfxDevice(nullptr);
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->UploadAndReleaseCpuData(true);
    EXPECT_NE(mesh->GetVertexData().GetDataPtr(), nullptr) << "the CPU copy is all there is";
    EXPECT_NE(mesh->GetMeshFlags() & kMeshVerticesDirty, 0);

    SetCurrentThreadGfxDevice(&m_Device);
    mesh->SetIsReadable(true);
    ASSERT_TRUE(mesh->UploadMeshData());
    const int live = m_Device.GetLiveBufferCount();
    EXPECT_EQ(live, 2);
    mesh->UnloadFromGfxDevice();
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 0);
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), kMeshVerticesDirty | kMeshIndicesDirty);
    // Readable: the next draw uploads it again.
    MeshBuffers out = {};
    EXPECT_TRUE(mesh->GetMeshBuffers(out, 1, nullptr, false));
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 2);
}

TEST_F(MeshUploadTest, ReloadingAfterTheDeviceLostItsBuffersUploadsFromTheCpuCopy)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ASSERT_TRUE(mesh->UploadMeshData());
    mesh->UnloadFromGfxDevice();
    ASSERT_EQ(m_Device.GetLiveBufferCount(), 0);
    EXPECT_TRUE(mesh->ReloadToGfxDevice());
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 2);
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);

    // A mesh whose CPU copy was freed and that comes from no file cannot be brought back.
    Mesh* freed = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    freed->SetIsReadable(false);
    freed->UploadAndReleaseCpuData(false);
    ASSERT_EQ(freed->GetVertexData().GetDataPtr(), nullptr);
    freed->UnloadFromGfxDevice();
    LogCapture log;
    EXPECT_FALSE(freed->ReloadToGfxDevice());
    EXPECT_EQ(freed->GetMeshFlags() & kMeshVerticesDirty, kMeshVerticesDirty);
}
