#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Tests/SpriteTestFixture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/Tests/RecordingIDMapping.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

StreamBytes& Floats(StreamBytes& bytes, std::initializer_list<float> values)
{
    for (float value : values)
        bytes.U32(Bits(value));
    return bytes;
}

class SpriteTransferTest : public SpriteTest
{
protected:
    // A stored sprite with a value in every field: texture and atlas are linked by instance ID
    // (not read from a file), the mesh holds one sub-mesh, three indices and no vertices.
    static TestBytes StoredSprite(bool bigEndian, InstanceID texture, InstanceID atlas)
    {
        StreamBytes bytes(bigEndian);
        bytes.Str("spr");
        Floats(bytes, {1, 2, 30, 40});                 // m_Rect
        Floats(bytes, {-7.5f, 10});                    // m_Offset
        Floats(bytes, {1, 2, 3, 4});                   // m_Border
        Floats(bytes, {50});                           // m_PixelsToUnits
        Floats(bytes, {0.25f, 0.75f});                 // m_Pivot
        bytes.U32(3).U8(1).Align();                    // m_Extrude, m_IsPolygon
        bytes.U32(11).U32(22).U32(33).U32(44).I64(-5); // m_RenderDataKey
        bytes.I32(2).Str("a").Str("bc").Align();       // m_AtlasTags
        bytes.Link(atlas).Align();                     // m_SpriteAtlas
        // m_RD
        bytes.Link(texture).Link(0);
        bytes.I32(1).U32(0).U32(3).I32(0).U32(0).U32(3);
        Floats(bytes, {0.5f, 0.5f, 0, 1, 1, 0}).Align(); // one sub-mesh with its box
        // Index bytes: 16-bit words in the stream's byte order.
        bytes.I32(6).U16(0).U16(1).U16(2).Align();
        // Vertex data: three positions (channel 0, stream 0, Float x 3).
        bytes.U32(1).U32(3).I32(8).U8(0).U8(0).U8(0).U8(3);
        for (int i = 1; i < 8; ++i)
            bytes.U32(0);
        bytes.I32(36);
        Floats(bytes, {0, 0, 0, 1, 0, 0, 0, 1, 0});
        Floats(bytes, {5, 6, 7, 8}); // textureRect
        Floats(bytes, {0.5f, 1.5f}); // textureRectOffset
        Floats(bytes, {-1, -1});     // atlasRectOffset
        bytes.U32(0x40);             // settingsRaw: tight mesh
        Floats(bytes, {50, 16, 50, 32}).U32(Bits(1.0f)).Align();
        // m_PhysicsShape: one path of two points
        bytes.I32(1).I32(2);
        Floats(bytes, {0.1f, 0.2f, -0.3f, 0.4f}).Align();
        return bytes.Bytes();
    }
};

TEST_F(SpriteTransferTest, StoredFormReadsIntoEveryFieldAndWritesBackTheSame)
{
    Texture2D* texture = MakeAlphaTexture(Block(4, 4, 0, 0, 4, 4));
    ASSERT_NE(texture, nullptr);
    const InstanceID atlas = 4242;
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const TestBytes bytes = StoredSprite(bigEndian, texture->GetInstanceID(), atlas);
        Sprite* sprite = Produce<Sprite>();
        ASSERT_NE(sprite, nullptr);
        const TestReadResult result = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*sprite, bytes)
                                                : ReadObjectStream<StreamReadTransfer>(*sprite, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_STREQ(sprite->GetName(), "spr");
        EXPECT_EQ(sprite->GetRect().height, 40.0f);
        EXPECT_EQ(sprite->GetOffset().x, -7.5f);
        EXPECT_EQ(sprite->GetBorder().w, 4.0f);
        EXPECT_EQ(sprite->GetPixelsToUnits(), 50.0f);
        EXPECT_EQ(sprite->GetPivot().y, 0.75f);
        EXPECT_EQ(sprite->GetExtrude(), 3u);
        EXPECT_TRUE(sprite->IsPolygon());
        EXPECT_EQ(sprite->GetRenderDataKey().first, GUID(11, 22, 33, 44));
        EXPECT_EQ(sprite->GetRenderDataKey().second, -5);
        ASSERT_EQ(sprite->GetAtlasTags().size(), 2u);
        EXPECT_STREQ(sprite->GetAtlasTags()[1].c_str(), "bc");
        EXPECT_EQ(sprite->GetSpriteAtlas(), atlas);
        const SpriteRenderData& rd = sprite->GetRenderData();
        EXPECT_EQ(rd.texture.GetInstanceID(), texture->GetInstanceID());
        EXPECT_TRUE(rd.alphaTexture.IsNull());
        EXPECT_EQ(rd.textureRect.width, 7.0f);
        EXPECT_EQ(rd.textureRectOffset.y, 1.5f);
        EXPECT_TRUE(rd.IsTightMesh());
        EXPECT_EQ(rd.uvTransform.w, 32.0f);
        SharedMeshData* mesh = rd.AcquireReadOnlyData();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->m_SubMeshes.size(), 1u);
        EXPECT_EQ(mesh->m_SubMeshes[0].indexCount, 3u);
        EXPECT_EQ(mesh->m_SubMeshes[0].localAABB.m_Extent.y, 1.0f);
        ASSERT_EQ(mesh->GetIndexCount(), 3u);
        const std::uint16_t* indices = reinterpret_cast<const std::uint16_t*>(mesh->m_IndexBuffer.data());
        EXPECT_EQ(indices[2], 2) << "index words are in native order after either read";
        ASSERT_EQ(mesh->m_VertexData.GetVertexCount(), 3u);
        float second[3];
        std::memcpy(second, mesh->m_VertexData.GetChannelDataPtr(0) + mesh->m_VertexData.GetChannelStride(0),
                    sizeof(second));
        EXPECT_EQ(second[0], 1.0f);
        mesh->Release();
        ASSERT_EQ(sprite->GetPhysicsShape().size(), 1u);
        ASSERT_EQ(sprite->GetPhysicsShape()[0].size(), 2u);
        EXPECT_EQ(sprite->GetPhysicsShape()[0][1].x, -0.3f);
        EXPECT_EQ(WriteObjectStream(*sprite), StoredSprite(false, texture->GetInstanceID(), atlas));
    }
}

TEST_F(SpriteTransferTest, SafeReaderTakesTheCurrentLayout)
{
    Texture2D* texture = MakeAlphaTexture(Block(4, 4, 0, 0, 4, 4));
    const TestBytes bytes = StoredSprite(false, texture->GetInstanceID(), 77);
    Sprite* original = Produce<Sprite>();
    ReadObjectStream(*original, bytes);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*original, tree));
    Sprite* read = Produce<Sprite>();
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

TEST_F(SpriteTransferTest, TypeTreeNamesTheFieldsInStoredOrder)
{
    Sprite* sprite = Produce<Sprite>();
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*sprite, tree));
    // Fields of the sprite (depth 1) and of its render data (depth 2 under m_RD).
    std::vector<std::string> sprites;
    std::vector<std::string> renderData;
    bool insideRenderData = false;
    for (int i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const int depth = node.GetNode().m_Depth;
        std::string line = std::string(node.Name()) + ":" + node.Type();
        if (node.GetNode().m_Version != 1)
            line += ":v" + std::to_string(node.GetNode().m_Version);
        if (depth == 1)
        {
            sprites.push_back(line);
            insideRenderData = line.rfind("m_RD:", 0) == 0;
        }
        else if (depth == 2 && insideRenderData)
            renderData.push_back(line);
    }
    const std::vector<std::string> expectedSprite = {"m_Name:string",
                                                     "m_Rect:Rectf:v2",
                                                     "m_Offset:Vector2f",
                                                     "m_Border:Vector4f",
                                                     "m_PixelsToUnits:float",
                                                     "m_Pivot:Vector2f",
                                                     "m_Extrude:unsigned int",
                                                     "m_IsPolygon:bool",
                                                     "m_RenderDataKey:pair",
                                                     "m_AtlasTags:vector",
                                                     "m_SpriteAtlas:PPtr<SpriteAtlas>",
                                                     "m_RD:SpriteRenderData:v2",
                                                     "m_PhysicsShape:vector"};
    const std::vector<std::string> expectedRenderData = {
        "texture:PPtr<Texture2D>",    "alphaTexture:PPtr<Texture2D>", "m_SubMeshes:vector",
        "m_IndexBuffer:vector",       "m_VertexData:VertexData",      "textureRect:Rectf:v2",
        "textureRectOffset:Vector2f", "atlasRectOffset:Vector2f",     "settingsRaw:unsigned int",
        "uvTransform:Vector4f",       "downscaleMultiplier:float"};
    EXPECT_EQ(sprites, expectedSprite);
    EXPECT_EQ(renderData, expectedRenderData);
}

TEST_F(SpriteTransferTest, OnlyACopyOfStoredStateMarksTheRenderDataDirty)
{
    Texture2D* texture = MakeAlphaTexture(Block(4, 4, 0, 0, 4, 4));
    const TestBytes bytes = StoredSprite(false, texture->GetInstanceID(), 0);
    const struct
    {
        TransferFlags flags;
        bool dirty;
    } cases[] = {
        {kTransferCopyThroughMemory, true},
        {kNoTransferFlags, false},
        // Instantiation reads with further flags: its render data is new and dirty anyway.
        {kTransferCopyThroughMemory | 0x10, false},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.flags);
        Sprite* sprite = Produce<Sprite>();
        sprite->GetRenderData().needsUVUpdate = false;
        sprite->GetRenderData().needsUpload = false;
        ReadObjectStream(*sprite, bytes, testCase.flags);
        EXPECT_EQ(sprite->GetRenderData().needsUVUpdate, testCase.dirty);
        EXPECT_EQ(sprite->GetRenderData().needsUpload, testCase.dirty);
    }
}

TEST_F(SpriteTransferTest, RemapperVisitsTheAtlasAndBothTextures)
{
    Texture2D* texture = MakeAlphaTexture(Block(4, 4, 0, 0, 4, 4));
    Sprite* sprite = Produce<Sprite>();
    ReadObjectStream(*sprite, StoredSprite(false, texture->GetInstanceID(), 31));
    RecordingIDMapping mapping;
    PPtrRemapTransfer remapper(kNoTransferFlags, true);
    remapper.SetIDMapping(&mapping);
    sprite->VirtualTransferRemap(remapper);
    EXPECT_EQ(mapping.asked, (std::vector<InstanceID>{31, texture->GetInstanceID(), 0}));
    EXPECT_EQ(sprite->GetSpriteAtlas(), 1031);
    EXPECT_EQ(sprite->GetRenderData().texture.GetInstanceID(), texture->GetInstanceID() + 1000);
}

TEST_F(SpriteTransferTest, RenderDataCopiesShareTheMeshUntilWritten)
{
    SpriteRenderData first;
    SharedMeshData* mesh = first.AcquireWritableData();
    ASSERT_NE(mesh, nullptr);
    mesh->m_IndexBuffer.resize(2, 0);
    mesh->Release();
    SpriteRenderData copy(first);
    SharedMeshData* shared = copy.AcquireReadOnlyData();
    SharedMeshData* original = first.AcquireReadOnlyData();
    EXPECT_EQ(shared, original);
    original->Release();
    SharedMeshData* writable = copy.AcquireWritableData();
    EXPECT_NE(writable, shared) << "writing makes the copy's block private";
    EXPECT_EQ(writable->m_IndexBuffer.size(), 2u);
    writable->m_IndexBuffer.resize(4, 0);
    writable->Release();
    shared->Release();
    SharedMeshData* untouched = first.AcquireReadOnlyData();
    EXPECT_EQ(untouched->m_IndexBuffer.size(), 2u);
    untouched->Release();
    copy = copy; // self-assignment keeps the block
    SharedMeshData* after = copy.AcquireReadOnlyData();
    EXPECT_EQ(after->m_IndexBuffer.size(), 4u);
    after->Release();
}

TEST_F(SpriteTransferTest, SettingRectOrPivotKeepsTheOffsetAndBounds)
{
    Sprite* sprite = Produce<Sprite>();
    const struct
    {
        Vector2f pivot;
        Vector2f offset;
    } cases[] = {{Vector2f(0.5f, 0.5f), Vector2f(0, 0)},
                 {Vector2f(0, 0), Vector2f(-50, -25)},
                 {Vector2f(1, 1), Vector2f(50, 25)}};
    for (const auto& testCase : cases)
    {
        sprite->SetRect(MakeRect(10, 20, 100, 50));
        sprite->SetPivot(testCase.pivot);
        EXPECT_EQ(sprite->GetOffset().x, testCase.offset.x);
        EXPECT_EQ(sprite->GetOffset().y, testCase.offset.y);
    }
    // Pivot (1, 1) at 100 pixels per unit: the box runs from (-1, -0.5) to (0, 0); flipping x
    // mirrors it to (0, 1).
    sprite->SetPixelsToUnits(100);
    const AABB box = sprite->GetBounds(Vector2f(0, 0), false, false);
    EXPECT_FLOAT_EQ(box.m_Center.x, -0.5f);
    EXPECT_FLOAT_EQ(box.m_Center.y, -0.25f);
    EXPECT_FLOAT_EQ(box.m_Extent.x, 0.5f);
    EXPECT_FLOAT_EQ(box.m_Extent.z, 0.1f);
    const AABB flipped = sprite->GetBounds(Vector2f(0, 0), true, false);
    EXPECT_FLOAT_EQ(flipped.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(flipped.m_Extent.x, 0.5f);
}
} // namespace

namespace
{
// Version 1 render data stored its mesh as a list of vertices (position and texture coordinate)
// and a list of 16-bit indices; the safe reader turns them into the mesh.
TEST_F(SpriteTransferTest, SafeReaderUpgradesVersionOneMeshLists)
{
    struct OldRenderData
    {
        PPtr<Texture2D> texture;
        dynamic_array<SpriteVertex> vertices{kMemTempAlloc};
        dynamic_array<std::uint16_t> indices = dynamic_array<std::uint16_t>(kMemTempAlloc);
        std::uint32_t settingsRaw = 0;
    } old;
    old.vertices.resize(1);
    old.indices.resize(1);
    const struct
    {
        const char* name;
        int vertexCount;
        int indexCount;
        bool upgraded;
    } cases[] = {{"both lists", 3, 3, true}, {"no indices", 3, 0, false}, {"no vertices", 0, 3, false}};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
            builder.BeginTransfer("Base", "SpriteRenderData", &old, kNoMetaFlags);
            builder.SetVersion(1);
            builder.Transfer(old.texture, "texture");
            builder.Transfer(old.vertices, "vertices");
            builder.Transfer(old.indices, "indices");
            builder.Align();
            builder.Transfer(old.settingsRaw, "settingsRaw");
            builder.EndTransfer();
            ASSERT_FALSE(builder.HasFailed());
        }
        StreamBytes bytes;
        bytes.Link(0).I32(testCase.vertexCount);
        for (int i = 0; i < testCase.vertexCount; ++i)
            Floats(bytes, {float(i), float(2 * i), 0, 0.5f, float(i) / 4});
        bytes.I32(testCase.indexCount);
        for (int i = 0; i < testCase.indexCount; ++i)
            bytes.U16(static_cast<std::uint16_t>(2 - i));
        bytes.Align().U32(0x40);
        SpriteRenderData read;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(read, tree, bytes.Bytes());
        EXPECT_FALSE(outcome.failed);
        EXPECT_TRUE(read.IsTightMesh()) << "fields after the lists are read";
        SharedMeshData* mesh = read.AcquireReadOnlyData();
        ASSERT_NE(mesh, nullptr);
        if (!testCase.upgraded)
        {
            EXPECT_TRUE(mesh->m_SubMeshes.empty());
            EXPECT_EQ(mesh->GetIndexCount(), 0u);
            EXPECT_EQ(mesh->m_VertexData.GetVertexCount(), 0u);
            mesh->Release();
            continue;
        }
        ASSERT_EQ(mesh->m_SubMeshes.size(), 1u);
        EXPECT_EQ(mesh->m_SubMeshes[0].indexCount, 3u);
        EXPECT_EQ(mesh->m_SubMeshes[0].vertexCount, 3u);
        EXPECT_EQ(mesh->m_SubMeshes[0].topology, 0);
        ASSERT_EQ(mesh->GetIndexCount(), 3u);
        EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(mesh->m_IndexBuffer.data())[0], 2);
        const VertexData& vertices = mesh->m_VertexData;
        ASSERT_EQ(vertices.GetVertexCount(), 3u);
        EXPECT_EQ(vertices.GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
        float position[3];
        float uv[2];
        std::memcpy(position, vertices.GetChannelDataPtr(0) + 2 * vertices.GetChannelStride(0),
                    sizeof(position));
        std::memcpy(uv, vertices.GetChannelDataPtr(3) + 2 * vertices.GetChannelStride(3), sizeof(uv));
        EXPECT_EQ(position[1], 4.0f);
        EXPECT_EQ(uv[1], 0.5f);
        mesh->Release();
    }
}
} // namespace
