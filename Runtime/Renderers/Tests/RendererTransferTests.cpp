// The renderer's stored form: the bytes after the component's, the bit fields read back into their
// bits only, both byte orders, the type tree, the safe reader over an older layout and the
// reference remapper's visits.

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include <string>
#include <utility>
#include <vector>

using namespace rendertest;

namespace
{
class RendererTransferTest : public RendererTest
{
protected:
    BoxRenderer* MakeRenderer(const char* name = "Box")
    {
        GameObject* go = Make(name, "BoxRenderer");
        return go != nullptr ? go->QueryComponent<BoxRenderer>() : nullptr;
    }

    // A renderer with every stored field away from its default.
    BoxRenderer* MakeConfigured()
    {
        BoxRenderer* renderer = MakeRenderer("Configured");
        if (renderer == nullptr)
            return nullptr;
        renderer->SetEnabled(false);
        renderer->SetShadowCastingMode(2);
        renderer->SetReceiveShadows(false);
        renderer->SetMotionVectors(2);
        renderer->SetLightProbeUsage(0);
        renderer->SetReflectionProbeUsage(3);
        renderer->SetLightmapIndex(7, 0);
        renderer->SetLightmapIndex(513, 1);
        renderer->SetLightmapScaleOffset(Vector4f(0.5f, 0.25f, 2.0f, -1.0f), 0);
        renderer->SetLightmapScaleOffset(Vector4f(3.0f, 4.0f, 5.0f, 6.0f), 1);
        renderer->SetMaterialCount(3);
        renderer->SetMaterialInstanceID(-40, 0);
        renderer->SetMaterialInstanceID(-44, 2);
        renderer->SetStaticBatchInfo(2, 1);
        renderer->SetStaticBatchRoot(-50);
        renderer->SetProbeAnchor(-52);
        renderer->SetLightProbeVolumeOverride(-54);
        renderer->SetSortingOrder(-3);
        return renderer;
    }

    // The stored form of MakeConfigured's renderer, in either byte order.
    static StreamBytes ConfiguredBytes(InstanceID owner, bool bigEndian)
    {
        StreamBytes bytes(bigEndian);
        bytes.Link(owner).U8(0).U8(2).U8(0).U8(2).U8(0).U8(3).U8(0).U8(0);
        bytes.U16(7).U16(513);
        for (float f : {0.5f, 0.25f, 2.0f, -1.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        {
            std::uint32_t raw;
            std::memcpy(&raw, &f, sizeof(raw));
            bytes.U32(raw);
        }
        bytes.I32(3).Link(-40).Link(0).Link(-44);
        bytes.U16(2).U16(1).Link(-50).Link(-52).Link(-54);
        bytes.I32(0).U16(0).U16(static_cast<std::uint16_t>(-3));
        return bytes;
    }

    static void ExpectConfigured(Renderer& renderer)
    {
        EXPECT_FALSE(renderer.GetEnabled());
        EXPECT_EQ(renderer.GetShadowCastingMode(), 2);
        EXPECT_FALSE(renderer.GetReceiveShadows());
        EXPECT_EQ(renderer.GetMotionVectors(), 2);
        EXPECT_EQ(renderer.GetLightProbeUsage(), 0);
        EXPECT_EQ(renderer.GetReflectionProbeUsage(), 3);
        EXPECT_EQ(renderer.GetLightmapIndex(0), 7);
        EXPECT_EQ(renderer.GetLightmapIndex(1), 513);
        EXPECT_TRUE(renderer.GetLightmapScaleOffset(0) == Vector4f(0.5f, 0.25f, 2.0f, -1.0f));
        EXPECT_TRUE(renderer.GetLightmapScaleOffset(1) == Vector4f(3.0f, 4.0f, 5.0f, 6.0f));
        ASSERT_EQ(renderer.GetMaterialCount(), 3);
        EXPECT_EQ(renderer.GetMaterialID(0), -40);
        EXPECT_EQ(renderer.GetMaterialID(1), 0);
        EXPECT_EQ(renderer.GetMaterialID(2), -44);
        EXPECT_EQ(renderer.GetStaticBatchInfo().firstSubMesh, 2);
        EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 1);
        EXPECT_EQ(renderer.GetStaticBatchRoot(), -50);
        EXPECT_EQ(renderer.GetProbeAnchor(), -52);
        EXPECT_EQ(renderer.GetLightProbeVolumeOverride(), -54);
        EXPECT_EQ(renderer.GetSortingOrder(), -3);
    }
};

class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        visits.emplace_back(oldID, metaFlags);
        return oldID == 0 || oldID == kept ? oldID : oldID - 1000;
    }
    // Mapped to itself (the owner stays the owner).
    InstanceID kept = 0;
    std::vector<std::pair<InstanceID, TransferMetaFlags>> visits;
};
} // namespace

TEST_F(RendererTransferTest, TheStreamHoldsTheSettingsBytesLightmapsSlotsReferencesAndSorting)
{
    BoxRenderer* renderer = MakeConfigured();
    ASSERT_NE(renderer, nullptr);
    const InstanceID owner = renderer->GetGameObject().GetInstanceID();
    const TestBytes written = WriteObjectStream(*renderer);
    EXPECT_EQ(written, ConfiguredBytes(owner, false).Bytes());
    EXPECT_EQ(written.size(), 12u + 96u + 12u * 3u) << "96 bytes and 12 per slot after the owner";

    // A renderer of another type reads the values into its bits; its own type stays.
    BoxRenderer* reader = MakeRenderer("Reader");
    ASSERT_NE(reader, nullptr);
    const TestReadResult read = ReadObjectStream(*reader, written);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, written.size());
    ExpectConfigured(*reader);
    EXPECT_EQ(reader->GetRendererType(), kRendererTypeSprite);
    EXPECT_EQ(WriteObjectStream(*reader), written) << "written back unchanged";
}

TEST_F(RendererTransferTest, ByteSwappedDataReadsToTheSameValues)
{
    BoxRenderer* reader = MakeRenderer("Reader");
    ASSERT_NE(reader, nullptr);
    const InstanceID owner = reader->GetGameObject().GetInstanceID();
    const TestReadResult read =
        ReadObjectStream<SwappedStreamReadTransfer>(*reader, ConfiguredBytes(owner, true).Bytes());
    EXPECT_FALSE(read.outOfBounds);
    ExpectConfigured(*reader);
}

TEST_F(RendererTransferTest, StoredBytesKeepOnlyTheirFieldWidthAndTheBitsAroundThem)
{
    BoxRenderer* reader = MakeRenderer("Reader");
    ASSERT_NE(reader, nullptr);
    // Every settings byte all ones, enabled 2: each lands in its bits, masked to their width.
    StreamBytes bytes;
    bytes.Link(reader->GetGameObject().GetInstanceID()).U8(2).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF);
    bytes.U8(0).U8(0).U16(0xFFFF).U16(0xFFFF);
    for (int i = 0; i < 8; ++i)
        bytes.U32(0);
    bytes.I32(0).U16(0).U16(0).Link(0).Link(0).Link(0).I32(0).U16(0).U16(0);
    const TestReadResult read = ReadObjectStream(*reader, bytes.Bytes());
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_TRUE(reader->GetEnabled());
    EXPECT_EQ(reader->GetShadowCastingMode(), 3);
    EXPECT_TRUE(reader->GetReceiveShadows());
    EXPECT_EQ(reader->GetMotionVectors(), 3);
    EXPECT_EQ(reader->GetLightProbeUsage(), 3);
    EXPECT_EQ(reader->GetReflectionProbeUsage(), 3);
    EXPECT_EQ(reader->GetRendererType(), kRendererTypeSprite);
    EXPECT_EQ(reader->GetMaterialCount(), 0);
    const TestBytes rewritten = WriteObjectStream(*reader);
    ASSERT_GE(rewritten.size(), 20u);
    const std::vector<int> settings(rewritten.begin() + 12, rewritten.begin() + 20);
    EXPECT_EQ(settings, (std::vector<int>{1, 3, 1, 3, 3, 3, 0, 0})) << "clean bytes and zero padding";
}

TEST_F(RendererTransferTest, TheTypeTreeNamesEveryFieldWithItsTypeSizeAndMetaFlags)
{
    BoxRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*renderer, tree));
    // Children carry their parents' meta flags; 0x4000 marks the field the stream aligns after.
    EXPECT_EQ(DescribeTypeTree(tree), "Base:BoxRenderer:32768:-1\n"
                                      "  m_GameObject:PPtr<GameObject>:65:12\n"
                                      "    m_FileID:int:65:4\n"
                                      "    m_PathID:SInt64:65:8\n"
                                      "  m_Enabled:bool:1:1\n"
                                      "  m_CastShadows:UInt8:0:1\n"
                                      "  m_ReceiveShadows:UInt8:256:1\n"
                                      "  m_MotionVectors:UInt8:0:1\n"
                                      "  m_LightProbeUsage:UInt8:0:1\n"
                                      "  m_ReflectionProbeUsage:UInt8:16384:1\n"
                                      "  m_LightmapIndex:UInt16:8388609:2\n"
                                      "  m_LightmapIndexDynamic:UInt16:8388609:2\n"
                                      "  m_LightmapTilingOffset:Vector4f:10485761:16\n"
                                      "    x:float:10485761:4\n"
                                      "    y:float:10485761:4\n"
                                      "    z:float:10485761:4\n"
                                      "    w:float:10485761:4\n"
                                      "  m_LightmapTilingOffsetDynamic:Vector4f:10485761:16\n"
                                      "    x:float:10485761:4\n"
                                      "    y:float:10485761:4\n"
                                      "    z:float:10485761:4\n"
                                      "    w:float:10485761:4\n"
                                      "  m_Materials:vector:32768:-1\n"
                                      "    Array:Array:16384:-1\n"
                                      "      size:int:0:4\n"
                                      "      data:PPtr<Material>:0:12\n"
                                      "        m_FileID:int:1:4\n"
                                      "        m_PathID:SInt64:1:8\n"
                                      "  m_StaticBatchInfo:StaticBatchInfo:1:4\n"
                                      "    firstSubMesh:UInt16:1:2\n"
                                      "    subMeshCount:UInt16:1:2\n"
                                      "  m_StaticBatchRoot:PPtr<Transform>:1:12\n"
                                      "    m_FileID:int:1:4\n"
                                      "    m_PathID:SInt64:1:8\n"
                                      "  m_ProbeAnchor:PPtr<Transform>:0:12\n"
                                      "    m_FileID:int:1:4\n"
                                      "    m_PathID:SInt64:1:8\n"
                                      "  m_LightProbeVolumeOverride:PPtr<GameObject>:16384:12\n"
                                      "    m_FileID:int:1:4\n"
                                      "    m_PathID:SInt64:1:8\n"
                                      "  m_SortingLayerID:int:8388609:4\n"
                                      "  m_SortingLayer:SInt16:1:2\n"
                                      "  m_SortingOrder:SInt16:16385:2\n");
}

TEST_F(RendererTransferTest, SafeReadOfAnOlderLayoutKeepsTheDefaultsOfFieldsItLacks)
{
    BoxRenderer* reader = MakeRenderer("Reader");
    ASSERT_NE(reader, nullptr);
    reader->SetMaterialInstanceID(-40, 0);
    // Stored: the owner, m_Enabled and m_ReceiveShadows only.
    TypeTree older(kMemTempAlloc);
    {
        TypeTreeBuilder builder(older, kNoTransferFlags, reader, reader->GetTypeInfo()->size);
        builder.BeginTransfer("Base", "BoxRenderer", reader, kNoMetaFlags);
        reader->Component::VirtualTransferTypeTree(builder);
        std::uint8_t byte = 0;
        builder.TransferWithTypeString(byte, "m_Enabled", "bool");
        builder.Transfer(byte, "m_ReceiveShadows");
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    StreamBytes bytes;
    bytes.Link(reader->GetGameObject().GetInstanceID()).U8(0).U8(0);
    const ObjectSafeReadResult read = SafeReadObjectStream(*reader, older, bytes.Bytes());
    EXPECT_TRUE(read.begun);
    EXPECT_FALSE(read.failed);
    EXPECT_FALSE(reader->GetEnabled());
    EXPECT_FALSE(reader->GetReceiveShadows());
    EXPECT_EQ(reader->GetLightProbeUsage(), 1) << "absent: the default stays";
    EXPECT_EQ(reader->GetMotionVectors(), 1);
    EXPECT_EQ(reader->GetShadowCastingMode(), 1);
    EXPECT_EQ(reader->GetLightmapIndex(0), -1);
    ASSERT_EQ(reader->GetMaterialCount(), 1);
    EXPECT_EQ(reader->GetMaterialID(0), -40);

    // The current layout reads everything.
    BoxRenderer* source = MakeConfigured();
    ASSERT_NE(source, nullptr);
    TypeTree current(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*source, current));
    BoxRenderer* full = MakeRenderer("Full");
    ASSERT_NE(full, nullptr);
    const ObjectSafeReadResult fullRead = SafeReadObjectStream(*full, current, WriteObjectStream(*source));
    EXPECT_FALSE(fullRead.failed);
    ExpectConfigured(*full);
}

TEST_F(RendererTransferTest, TheRemapperVisitsTheSlotsAndReferencesInStoredOrderAndWritesBack)
{
    BoxRenderer* renderer = MakeConfigured();
    ASSERT_NE(renderer, nullptr);
    const InstanceID owner = renderer->GetGameObject().GetInstanceID();
    RecordingMapping mapping;
    mapping.kept = owner;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    renderer->VirtualTransferRemap(remap);
    const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
        {owner, 0}, {-40, 0}, {0, 0}, {-44, 0}, {-50, 1}, {-52, 0}, {-54, 0}};
    ASSERT_EQ(mapping.visits.size(), expected.size());
    EXPECT_EQ(mapping.visits[0].first, owner);
    for (std::size_t i = 1; i < expected.size(); ++i)
    {
        EXPECT_EQ(mapping.visits[i].first, expected[i].first) << i;
        EXPECT_EQ(mapping.visits[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(renderer->GetMaterialID(0), -1040);
    EXPECT_EQ(renderer->GetMaterialID(1), 0);
    EXPECT_EQ(renderer->GetStaticBatchRoot(), -1050);
    EXPECT_EQ(renderer->GetProbeAnchor(), -1052);
    EXPECT_EQ(renderer->GetLightProbeVolumeOverride(), -1054);
    EXPECT_EQ(remap.GetMetaFlagDepth(), 1u) << "every pushed flag popped again";
}
