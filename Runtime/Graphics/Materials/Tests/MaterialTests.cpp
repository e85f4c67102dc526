// Materials: building the runtime half from a shader's defaults and the saved sheet, setters and
// getters with their saved entries, copy on write against a held block, keywords, shader changes,
// copies, the content CRC and the built-in default material with and without a "Standard" shader.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"
#include "Runtime/Utilities/CRC32.h"

using namespace shadertest;

namespace
{
class MaterialTest : public ShaderTest
{
protected:
    // "Test/Lit": a colour, a range, a texture with a default, a vector.
    Shader* LitShader()
    {
        return MakeShader("Test/Lit",
                          {Property("_Color", kSerializedPropColor, 1.0f, 0.5f, 0.25f, 1.0f),
                           Property("_Glossiness", kSerializedPropRange, 0.5f, 0.0f, 1.0f),
                           Property("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white"),
                           Property("_Offset", kSerializedPropVector, 1, 2, 3, 4)},
                          {SubShader(0, "Geometry+5")});
    }
};

TEST_F(MaterialTest, CreatedMaterialTakesTheShadersNameAndDefaults)
{
    Material* material = Material::CreateMaterial(LitShader(), 0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Test/Lit");
    const MoxelPropertySheet& sheet = material->GetSavedProperties();
    // Floats and colours with the defaults; companions are not saved; the vector is a colour entry.
    ASSERT_EQ(sheet.m_Floats.size(), 1u);
    EXPECT_EQ(sheet.m_Floats[0].second, 0.5f);
    ASSERT_EQ(sheet.m_Colors.size(), 2u);
    ASSERT_EQ(sheet.m_TexEnvs.size(), 1u);
    EXPECT_EQ(sheet.m_TexEnvs[0].second.m_Scale.x, 1.0f);
    EXPECT_EQ(material->GetFloat(PropertyID("_Glossiness")), 0.5f);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")).g, 0.5f);
    EXPECT_EQ(material->GetColor(PropertyID("_Offset")).a, 4.0f);
    EXPECT_EQ(material->GetActualRenderQueue(), 2005);
    material->SetCustomRenderQueue(3100);
    EXPECT_EQ(material->GetActualRenderQueue(), 3100);
    // Missing properties read as their defaults.
    EXPECT_EQ(material->GetFloat(PropertyID("_Missing")), 0.0f);
    EXPECT_EQ(material->GetColor(PropertyID("_Missing")).a, 0.0f);
    EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyID("_Missing")).x, 1.0f);
    EXPECT_EQ(material->GetTexture(PropertyID("_MainTex")), nullptr);
    EXPECT_TRUE(material->HasProperty(PropertyID("_MainTex_ST")));
    // Built: the store's flat size (two floats' worth of vectors and more) is counted.
    const SharedMaterialData* data = material->GetSharedMaterialData();
    EXPECT_EQ(material->GetRuntimeMemorySize() -
                  static_cast<const Object*>(material)->Object::GetRuntimeMemorySize(),
              data->properties.GetSerializedSize() + 152);
    // A float, two vectors, the texture and its three companions.
    EXPECT_EQ(data->properties.GetSerializedSize(), 32u + 8u * 7u + 4u + 16u * 5u + 32u);
}

TEST_F(MaterialTest, DeclaredValuesAreSavedAndSurviveRebuildsOthersLiveOnlyAtRunTime)
{
    Shader* shader = LitShader();
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetFloat(PropertyID("_Glossiness"), 0.75f);
    material->SetFloat(PropertyID("_NotDeclared"), 3.0f);
    material->SetColor(PropertyID("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetColorComponent(PropertyID("_Color"), 3, 0.9f);
    material->SetVector(PropertyID("_RuntimeVector"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(material->GetFloat(PropertyID("_NotDeclared")), 3.0f);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")).a, 0.9f);
    EXPECT_EQ(material->GetSavedProperties().FindColor(PropertyID("_Color"))->a, 0.9f);
    EXPECT_EQ(material->GetSavedProperties().FindFloat(PropertyID("_NotDeclared")), nullptr);

    material->SetShader(shader);
    EXPECT_EQ(material->GetFloat(PropertyID("_Glossiness")), 0.75f);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")).r, 0.1f);
    EXPECT_EQ(material->GetFloat(PropertyID("_NotDeclared")), 0.0f);
    EXPECT_FALSE(material->HasProperty(PropertyID("_RuntimeVector")));
}

TEST_F(MaterialTest, TilingComesFromTheStoreThenFromTheSheet)
{
    Material* material = Material::CreateMaterial(LitShader(), 0);
    material->SetTextureScaleAndOffset(PropertyID("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    const Vector4f st = material->GetTextureScaleAndOffset(PropertyID("_MainTex"));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.w, 0.25f);
    EXPECT_EQ(material->GetSavedProperties().FindTexEnv(PropertyID("_MainTex"))->m_Scale.y, 3.0f);

    // A saved entry the shader does not declare is answered from the sheet.
    MoxelTexEnv detail;
    detail.m_Scale = Vector2f(4, 4);
    material->GetSavedProperties().InsertTexEnv(PropertyID("_Detail"), detail);
    EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyID("_Detail")).y, 4.0f);
}

TEST_F(MaterialTest, WritesLeaveABlockHeldElsewhereUnchanged)
{
    Material* material = Material::CreateMaterial(LitShader(), 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetRefCount(), 2);
    material->SetFloat(PropertyID("_Glossiness"), 0.1f);
    EXPECT_NE(material->GetSharedMaterialData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->properties.GetFloatAt(held->properties.Find(PropertyID("_Glossiness"), kShaderPropFloat)),
              0.5f);
    EXPECT_EQ(material->GetFloat(PropertyID("_Glossiness")), 0.1f);

    // A private block is written in place.
    const SharedMaterialData* own = material->GetSharedMaterialData();
    material->SetFloat(PropertyID("_Glossiness"), 0.2f);
    EXPECT_EQ(material->GetSharedMaterialData(), own);

    // A dirty block is not handed out without building; acquiring refreshes it.
    material->EnableKeyword(core::string("MAT_TEST_DIRTY"));
    EXPECT_EQ(material->TryAcquireSharedMaterialData(), nullptr);
    SharedMaterialData* fresh = material->AcquireSharedMaterialData();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->HasFlag(kStateDirty));
    SharedMaterialData* again = material->TryAcquireSharedMaterialData();
    EXPECT_EQ(again, fresh);
    again->Release();
    fresh->Release();

    // Destroying the material leaves the block a holder keeps as it was (the holder may be reading
    // it on another thread), and frees only its own reference.
    SharedMaterialData* kept = material->AcquireSharedMaterialData();
    DeleteObject(material);
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_TRUE(kept->HasFlag(kPropertiesBuilt));
    kept->Release();
    held->Release();
}

TEST_F(MaterialTest, ReleasedShaderDataLeavesItsMaterialsToBuildAgain)
{
    InstallErrorShader({});
    Shader* error = GetErrorShader();
    ASSERT_NE(error, nullptr);
    Shader* shader = LitShader();
    Material* material = Material::CreateMaterial(shader, 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    Material* other = Material::CreateMaterial(
        MakeShader("Test/Other", {Property("_Cutoff", kSerializedPropRange, 0.3f, 0, 1)}, {SubShader(0)}), 0);

    DeleteObject(shader);
    const SharedMaterialData* data = material->GetSharedMaterialData();
    EXPECT_NE(data, held) << "the held block is left as it was";
    EXPECT_EQ(data->shader, error);
    EXPECT_FALSE(data->HasFlag(kPropertiesBuilt));
    EXPECT_TRUE(held->HasFlag(kPropertiesBuilt));
    EXPECT_TRUE(other->GetSharedMaterialData()->IsBuilt()) << "built on another shader";
    // The next read builds on the error shader, which declares nothing.
    EXPECT_EQ(material->GetShader(), error);
    EXPECT_EQ(material->GetFloat(PropertyID("_Glossiness")), 0.0f);
    held->Release();
}

TEST_F(MaterialTest, KeywordChangesRewriteTheStringOnlyWhenTheSetChanges)
{
    const int first = RegisterShaderKeyword(core::string("MAT_KW_A"));
    const int second = RegisterShaderKeyword(core::string("MAT_KW_B"));
    ASSERT_LT(first, second);
    Material* material = Material::CreateMaterial(LitShader(), 0);
    material->SetKeywordsFromString(core::string("MAT_KW_B MAT_KW_A MAT_KW_B"));
    EXPECT_EQ(material->GetShaderKeywordString(), core::string("MAT_KW_A MAT_KW_B"));
    EXPECT_TRUE(material->IsKeywordEnabled(core::string("MAT_KW_B")));

    // A stored string keeps its order until something changes; equal sets change nothing.
    const TestBytes bytes = WriteObjectStream(*material);
    Material* loaded =
        static_cast<Material*>(ProduceObject(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectStream(*loaded, bytes);
    loaded->AwakeFromLoad(0);
    loaded->SetKeywordsFromString(core::string("MAT_KW_A MAT_KW_B"));
    loaded->EnableKeyword(core::string("MAT_KW_A"));
    EXPECT_EQ(loaded->GetShaderKeywordString(), core::string("MAT_KW_A MAT_KW_B"));
    loaded->DisableKeyword(core::string("MAT_KW_A"));
    EXPECT_EQ(loaded->GetShaderKeywordString(), core::string("MAT_KW_B"));
    EXPECT_FALSE(loaded->IsKeywordEnabled(core::string("MAT_KW_A")));
    loaded->DisableKeyword(core::string("MAT_KW_A"));
    EXPECT_EQ(loaded->GetShaderKeywordString(), core::string("MAT_KW_B"));
}

TEST_F(MaterialTest, ShaderChangeAddsTheNewShadersPropertiesAndKeepsOldEntries)
{
    Material* material = Material::CreateMaterial(LitShader(), 0);
    material->SetFloat(PropertyID("_Glossiness"), 0.8f);
    material->SetCustomRenderQueue(2500);
    Shader* other =
        MakeShader("Test/Other", {Property("_Cutoff", kSerializedPropRange, 0.3f, 0, 1)}, {SubShader(0)});
    material->SetShader(other);
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetShader(), other);
    EXPECT_EQ(material->GetFloat(PropertyID("_Cutoff")), 0.3f);
    EXPECT_EQ(material->GetFloat(PropertyID("_Glossiness")), 0.0f) << "not declared by the new shader";
    ASSERT_NE(material->GetSavedProperties().FindFloat(PropertyID("_Glossiness")), nullptr);
    EXPECT_EQ(*material->GetSavedProperties().FindFloat(PropertyID("_Glossiness")), 0.8f);
    // Without a shader (and no error shader loaded) nothing is declared any more.
    material->SetShader(nullptr);
    EXPECT_EQ(material->GetShaderInstanceID(), 0);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetFloat(PropertyID("_Cutoff")), 0.0f);
}

TEST_F(MaterialTest, CopiesTakeSavedEntriesAndOnlyInstancesOfTheBlockTakeRuntimeValues)
{
    Material* source = Material::CreateMaterial(LitShader(), 0);
    source->GetSavedProperties().InsertFloat(PropertyID("_Undeclared"), 6.0f);
    source->SetFloat(PropertyID("_Glossiness"), 0.6f);
    source->SetVector(PropertyID("_RuntimeOnly"), Vector4f(2, 2, 2, 2));
    source->EnableKeyword(core::string("MAT_KW_COPY"));
    source->SetCustomRenderQueue(2600);

    Material* copy = Material::CreateMaterialCopy(*source, 0);
    EXPECT_STREQ(copy->GetName(), "Test/Lit");
    EXPECT_EQ(copy->GetShader(), source->GetShader());
    EXPECT_EQ(*copy->GetSavedProperties().FindFloat(PropertyID("_Undeclared")), 6.0f);
    EXPECT_EQ(copy->GetFloat(PropertyID("_Glossiness")), 0.6f);
    EXPECT_FALSE(copy->HasProperty(PropertyID("_RuntimeOnly")));
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2600);
    EXPECT_TRUE(copy->IsKeywordEnabled(core::string("MAT_KW_COPY")));

    // Copying properties keeps the target's shader but takes the runtime values.
    Material* target = Material::CreateMaterial(
        MakeShader("Test/Other", {Property("_Cutoff", kSerializedPropRange, 0.3f, 0, 1)}, {SubShader(0)}), 0);
    Shader* targetShader = target->GetShader();
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShader(), targetShader);
    EXPECT_EQ(target->GetColor(PropertyID("_RuntimeOnly")).r, 2.0f);
    EXPECT_EQ(target->GetSavedProperties().m_Floats.size(), source->GetSavedProperties().m_Floats.size());
    EXPECT_TRUE(target->GetSharedMaterialData()->HasFlag(kStateDirty));
}

TEST_F(MaterialTest, ContentCrcCoversShaderKeywordsAndSavedValuesOnly)
{
    Material* material =
        static_cast<Material*>(ProduceObject(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->AwakeFromLoad(0);
    // An empty sheet: the shader ID (0) and 32 bytes of keywords.
    const std::uint8_t zeros[36] = {};
    EXPECT_EQ(material->ComputeContentCRC(), CRC32Finish(CRC32Feed(CRC32Begin(), zeros, sizeof(zeros))));

    Material* lit = Material::CreateMaterial(LitShader(), 0);
    const std::uint32_t before = lit->ComputeContentCRC();
    lit->SetVector(PropertyID("_RuntimeOnly"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(lit->ComputeContentCRC(), before);
    lit->SetTextureScaleAndOffset(PropertyID("_MainTex"), Vector2f(2, 2), Vector2f(0, 0));
    EXPECT_NE(lit->ComputeContentCRC(), before);
}

TEST_F(MaterialTest, DefaultMaterialUsesTheStandardShader)
{
    Shader* standard =
        MakeShader("Standard", {Property("_Metallic", kSerializedPropRange, 0.25f, 0, 1)}, {SubShader(300)});
    Mapper().AddShader(*standard);
    Material* material = GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(GetDefaultMaterial(), material) << "made once";
    EXPECT_EQ(GetStandardMaterial(), material);
    EXPECT_EQ(material->GetShader(), standard);
    EXPECT_STREQ(material->GetName(), "Standard");
    EXPECT_EQ(material->GetHideFlags(), 61);
    EXPECT_EQ(material->GetFloat(PropertyID("_Metallic")), 0.25f);

    // The class clean-up forgets it; the next call makes a new one.
    GetTypeRegistry()->CleanupAllClasses();
    GetTypeRegistry()->InitializeAllClasses();
    Material* next = GetDefaultMaterial();
    EXPECT_NE(next, nullptr);
    EXPECT_NE(next->GetInstanceID(), material->GetInstanceID());
    // A destroyed default material is made again rather than handed out.
    DeleteObject(next);
    EXPECT_NE(GetDefaultMaterial(), nullptr);
}

TEST_F(MaterialTest, DefaultMaterialFallsBackToTheErrorShader)
{
    InstallErrorShader({Property("_Color", kSerializedPropColor, 1, 0, 1, 1)});
    Mapper();
    Material* material = GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    Shader* error = GetLoadedErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(material->GetShader(), error);
    EXPECT_STREQ(material->GetName(), "Hidden/InternalErrorShader");
    EXPECT_EQ(material->GetColor(PropertyID("_Color")).g, 0.0f);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")).b, 1.0f);
}

TEST_F(MaterialTest, DefaultMaterialWithoutAnyShaderStillExistsAndReadsDefaults)
{
    Material* material = GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetFloat(PropertyID("_Anything")), 0.0f);
    EXPECT_EQ(material->GetActualRenderQueue(), kDefaultRenderQueue);
}
} // namespace
