// The stored form of materials through the real visitors: the byte layout against hand-built
// streams in both byte orders, names in ascending order whatever their ids, tags and passes turned
// back into ids, the type tree, the safe reader, and the shader's properties added before writing.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/Materials/MaterialPropertySheetTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The stored form of a material named "Mat" of shader, with two tags (one with an empty value),
// a repeated disabled pass and one entry in each map.
TestBytes MaterialStream(bool bigEndian, InstanceID shader)
{
    StreamBytes s(bigEndian);
    s.Str("Mat").I32(shader).I64(0).Str("XFER_KW_B XFER_KW_A").U32(2).U8(1).U8(1).Align().I32(3000);
    s.I32(2).Str("RenderType").Str("Transparent").Str("ZEmpty").Str("");
    s.I32(2).Str("XferPass").Str("XferPass").Align();
    s.I32(1).Str("_XferTex").I32(0).I64(0).U32(Bits(2)).U32(Bits(3)).U32(Bits(0.5f)).U32(Bits(0.25f));
    s.I32(1).Str("_XferGloss").U32(Bits(0.75f));
    s.I32(1).Str("_XferTint").U32(Bits(0.1f)).U32(Bits(0.2f)).U32(Bits(0.3f)).U32(Bits(0.4f));
    return s.Bytes();
}

// The fields before the tags of a material named name of shader with default settings and no
// keywords.
StreamBytes DefaultMaterialHead(const char* name, InstanceID shader)
{
    StreamBytes s;
    s.Str(name).Link(shader).Str("").U32(4).U8(0).U8(0).Align().I32(-1);
    return s;
}

class MaterialTransferTest : public ShaderTest
{
protected:
    Material* NewMaterial()
    {
        return static_cast<Material*>(
            ProduceObject(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};

TEST_F(MaterialTransferTest, ReadsBothByteOrdersIntoIdsAndWritesTheSameBytes)
{
    Shader* shader = MakeShader("Xfer/Shader",
                                {Property("_XferGloss", kSerializedPropFloat, 0.5f),
                                 Property("_XferTint", kSerializedPropColor, 1, 1, 1, 1),
                                 Property("_XferTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                                {SubShader(0)});
    const InstanceID shaderID = shader->GetInstanceID();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "swapped" : "native");
        Material* material = NewMaterial();
        const TestBytes bytes = MaterialStream(bigEndian, shaderID);
        const TestReadResult result = bigEndian
                                          ? ReadObjectStream<SwappedStreamReadTransfer>(*material, bytes)
                                          : ReadObjectStream(*material, bytes);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_FALSE(result.outOfBounds);
        ASSERT_NE(material->GetSharedMaterialData(), nullptr);
        EXPECT_FALSE(material->GetSharedMaterialData()->HasFlag(kPropertiesBuilt)) << "built on awake";
        material->AwakeFromLoad(0);

        EXPECT_STREQ(material->GetName(), "Mat");
        EXPECT_EQ(material->GetShader(), shader);
        EXPECT_EQ(material->GetShaderKeywordString(), core::string("XFER_KW_B XFER_KW_A"));
        EXPECT_TRUE(material->IsKeywordEnabled(core::string("XFER_KW_A")));
        EXPECT_EQ(material->GetLightmapFlags(), 2u);
        EXPECT_TRUE(material->GetEnableInstancing());
        EXPECT_TRUE(material->GetSharedMaterialData()->HasFlag(kInstancingEnabled));
        EXPECT_TRUE(material->GetDoubleSidedGI());
        EXPECT_EQ(material->GetCustomRenderQueue(), 3000);
        EXPECT_EQ(material->GetOverrideTag(core::string("rendertype")), core::string("Transparent"));
        EXPECT_EQ(material->GetOverrideTag(core::string("ZEmpty")), core::string(""));
        const dynamic_array<std::int32_t>& passes = material->GetSharedMaterialData()->disabledPasses;
        ASSERT_EQ(passes.size(), 2u);
        EXPECT_EQ(passes[0], passes[1]);
        EXPECT_EQ(passes[0], ShaderTagNameToID(core::string("XferPass")));

        EXPECT_EQ(material->GetFloat(PropertyID("_XferGloss")), 0.75f);
        EXPECT_EQ(material->GetColor(PropertyID("_XferTint")).b, 0.3f);
        EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyID("_XferTex")).z, 0.5f);

        // The empty tag value was read as an override with value 0, which is written back as "".
        if (!bigEndian)
        {
            EXPECT_EQ(WriteObjectStream(*material), bytes);
        }
    }
}

TEST_F(MaterialTransferTest, MapsAreWrittenInNameOrderWhateverTheOrderOfIds)
{
    // Interned in declaration order: "_XferZeta" gets the smaller id, "_XferAlpha" the larger.
    Shader* shader = MakeShader("Xfer/Order",
                                {Property("_XferZeta", kSerializedPropFloat, 1.0f),
                                 Property("_XferAlpha", kSerializedPropFloat, 2.0f)},
                                {SubShader(0)});
    ASSERT_LT(PropertyID("_XferZeta"), PropertyID("_XferAlpha"));
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetOverrideTag(core::string("ZTag"), core::string("last"));
    material->SetOverrideTag(core::string("ATag"), core::string("first"));
    const TestBytes expected = DefaultMaterialHead("Xfer/Order", shader->GetInstanceID())
                                   .I32(2)
                                   .Str("ATag")
                                   .Str("first")
                                   .Str("ZTag")
                                   .Str("last")
                                   .I32(0)
                                   .I32(0)
                                   .I32(2)
                                   .Str("_XferAlpha")
                                   .U32(Bits(2.0f))
                                   .Str("_XferZeta")
                                   .U32(Bits(1.0f))
                                   .I32(0)
                                   .Bytes();
    EXPECT_EQ(WriteObjectStream(*material), expected);
}

TEST_F(MaterialTransferTest, PropertiesNamedLikeEngineSuppliedValuesAreKeptAndWrittenByName)
{
    // Engine-supplied names get tagged ids, negative as signed numbers for matrices and textures;
    // they are names all the same and must not be dropped or written nameless.
    Shader* shader = MakeShader("Xfer/Builtin",
                                {Property("_XferBeta", kSerializedPropFloat, 3.0f),
                                 Property("lightmap", kSerializedPropFloat, 4.0f)},
                                {SubShader(0)});
    ASSERT_LT(PropertyID("lightmap"), 0);
    Material* material = Material::CreateMaterial(shader, 0);
    const TestBytes expected = DefaultMaterialHead("Xfer/Builtin", shader->GetInstanceID())
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(2)
                                   .Str("_XferBeta")
                                   .U32(Bits(3.0f))
                                   .Str("lightmap")
                                   .U32(Bits(4.0f))
                                   .I32(0)
                                   .Bytes();
    EXPECT_EQ(WriteObjectStream(*material), expected);
}

TEST_F(MaterialTransferTest, UnbuiltMaterialWritesTheShadersDeclaredProperties)
{
    Shader* shader = MakeShader(
        "Xfer/Declared", {Property("_XferDeclared", kSerializedPropRange, 0.4f, 0, 1)}, {SubShader(0)});
    Material* material = NewMaterial();
    // Read (not yet awake): a shader and an empty sheet.
    const TestBytes stored =
        DefaultMaterialHead("M", shader->GetInstanceID()).I32(0).I32(0).I32(0).I32(0).I32(0).Bytes();
    ReadObjectStream(*material, stored);
    EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
    const TestBytes written = WriteObjectStream(*material);
    ASSERT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
    const TestBytes expected = DefaultMaterialHead("M", shader->GetInstanceID())
                                   .I32(0)
                                   .I32(0)
                                   .I32(0)
                                   .I32(1)
                                   .Str("_XferDeclared")
                                   .U32(Bits(0.4f))
                                   .I32(0)
                                   .Bytes();
    EXPECT_EQ(written, expected);
}

TEST_F(MaterialTransferTest, TypeTreeAndSafeReadAgreeWithTheStream)
{
    Shader* shader = MakeShader("Xfer/Tree",
                                {Property("_XferTreeColor", kSerializedPropColor, 1, 0, 0, 1),
                                 Property("_XferTreeTex", kSerializedPropTexture, 0, 0, 0, 0, "black")},
                                {SubShader(0)});
    Material* source = Material::CreateMaterial(shader, 0);
    source->SetColor(PropertyID("_XferTreeColor"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    source->EnableKeyword(core::string("XFER_TREE_KW"));
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*source, tree));
    const std::string text = DescribeTypeTree(tree);
    for (const char* line :
         {"Base:Material:", ":v6\n",
          "  m_Shader:PPtr<Shader>:0:12\n    m_FileID:int:1:4\n    m_PathID:SInt64:1:8\n",
          "  m_DoubleSidedGI:bool:16384:1\n", "  stringTagMap:map:",
          "  disabledShaderPasses:vector:49152:-1\n", "  m_SavedProperties:MoxelPropertySheet:", ":v3\n",
          "            m_Texture:PPtr<Texture>:0:12\n", "            m_Scale:Vector2f:2097152:8\n",
          "          second:ColorRGBA:2097152:16\n            r:float:2097153:4\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    const TestBytes bytes = WriteObjectStream(*source);
    Material* read = NewMaterial();
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    read->AwakeFromLoad(0);
    EXPECT_EQ(read->GetShader(), shader);
    EXPECT_EQ(read->GetColor(PropertyID("_XferTreeColor")).r, 0.5f);
    EXPECT_TRUE(read->IsKeywordEnabled(core::string("XFER_TREE_KW")));
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

// A material as an older writer stored it: only the name, the shader and a version 2 sheet whose
// keys are "FastPropertyName" records and which holds no textures or colours.
struct OldSheet
{
    static const char* GetTypeString() { return "MoxelPropertySheet"; }
    dynamic_array<materialsheet::StoredEntry<materialsheet::LegacyPropertyName, materialsheet::StoredFloat>>
        floats;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(floats, "m_Floats", "map");
    }
};

struct OldMaterialImage
{
    core::string name;
    PPtr<Shader> shader;
    OldSheet sheet;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(sheet, "m_SavedProperties");
    }
};

TEST_F(MaterialTransferTest, SafeReaderTakesOldSheetsAndLeavesAbsentMapsAlone)
{
    Shader* shader = MakeShader("Xfer/Old",
                                {Property("_XferOldGloss", kSerializedPropRange, 0.5f, 0, 1),
                                 Property("_XferOldTint", kSerializedPropColor, 1, 1, 1, 1)},
                                {SubShader(0)});
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(PropertyID("_XferOldTint"), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
    material->SetOverrideTag(core::string("RenderType"), core::string("Opaque"));
    material->GetSavedProperties().InsertFloat(PropertyID("_XferOldDropped"), 9.0f);

    OldMaterialImage image;
    image.name = "Old";
    image.shader = PPtr<Shader>(shader);
    auto* entry = image.sheet.floats.emplace_back();
    entry->first.name = "_XferOldGloss";
    entry->second.value = 0.125f;
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, material, static_cast<std::int32_t>(sizeof(Material)));
    builder.BeginTransfer("Base", "Material", material, kNoMetaFlags);
    image.Transfer(builder);
    builder.EndTransfer();
    ASSERT_FALSE(builder.HasFailed());
    TestCacheWriter cacher(16);
    StreamWriteTransfer writer;
    writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
    image.Transfer(writer);
    writer.GetCachedWriter().Finish();

    const ObjectSafeReadResult result = SafeReadObjectStream(*material, tree, cacher.Bytes());
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    const MoxelPropertySheet& sheet = material->GetSavedProperties();
    ASSERT_EQ(sheet.m_Floats.size(), 1u) << "the stored map replaces the held one";
    EXPECT_EQ(sheet.m_Floats[0].first, PropertyID("_XferOldGloss"));
    EXPECT_EQ(sheet.m_Floats[0].second, 0.125f);
    ASSERT_EQ(sheet.m_Colors.size(), 1u) << "no stored colours: the held ones stay";
    EXPECT_EQ(sheet.m_Colors[0].second.g, 0.4f);
    EXPECT_EQ(material->GetOverrideTag(core::string("RenderType")), core::string("")) << "no stored tags";
    material->AwakeFromLoad(0);
    EXPECT_STREQ(material->GetName(), "Old");
    EXPECT_EQ(material->GetFloat(PropertyID("_XferOldGloss")), 0.125f);
}

// Counts the references a remap walk meets.
struct CountingMapping : InstanceIDMapping
{
    std::vector<InstanceID> seen;
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
    {
        seen.push_back(id);
        return id == 0 ? 0 : id + 1000;
    }
};

TEST_F(MaterialTransferTest, RemapVisitsTheShaderThenTheTexturesAndWritesBack)
{
    Shader* shader =
        MakeShader("Xfer/Remap", {Property("_XferRemapTex", kSerializedPropTexture)}, {SubShader(0)});
    Material* material = Material::CreateMaterial(shader, 0);
    material->GetSavedProperties().FindTexEnv(PropertyID("_XferRemapTex"))->m_Texture = PPtr<Object>(77);
    CountingMapping mapping;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    material->VirtualTransferRemap(remap);
    ASSERT_EQ(mapping.seen.size(), 2u);
    EXPECT_EQ(mapping.seen[0], shader->GetInstanceID());
    EXPECT_EQ(mapping.seen[1], 77);
    EXPECT_EQ(material->GetShaderInstanceID(), shader->GetInstanceID() + 1000);
    EXPECT_EQ(
        material->GetSavedProperties().FindTexEnv(PropertyID("_XferRemapTex"))->m_Texture.GetInstanceID(),
        1077);
}
} // namespace
