// Material values beyond floats and colours: matrices, buffers and arrays that live only at run
// time, tiling components with their saved entries, textures bound with their companions, and a
// copy of another material's properties and settings.

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
class MaterialPropertyAccessTest : public ShaderTest
{
protected:
    Shader* TexturedShader()
    {
        return MakeShader("Test/Textured",
                          {Property("_Color", kSerializedPropColor, 1.0f, 0.5f, 0.25f, 1.0f),
                           Property("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white")},
                          {SubShader(0)});
    }
};

TEST_F(MaterialPropertyAccessTest, MatricesBuffersAndArraysLiveOnlyUntilARebuild)
{
    Shader* shader = TexturedShader();
    Material* material = Material::CreateMaterial(shader, 0);
    const int matrixID = PropertyID("_AccessMatrix");
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(material->GetMatrix(matrixID).IsIdentity()) << "a missing matrix reads as the identity";
    Matrix4x4f value;
    value.SetIdentity();
    value[12] = 5.0f;
    material->SetMatrix(matrixID, value);
    EXPECT_EQ(material->GetMatrix(matrixID)[12], 5.0f);
    material->SetBuffer(PropertyID("_AccessBuffer"), 17u);
    EXPECT_TRUE(material->HasProperty(PropertyID("_AccessBuffer")));

    const float five[5] = {1, 2, 3, 4, 5};
    material->SetFloatArray(PropertyID("_AccessFloats"), five, 5);
    const Vector4f vectors[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
    material->SetVectorArray(PropertyID("_AccessVectors"), vectors, 2);
    const Matrix4x4f matrices[3] = {identity, value, identity};
    material->SetMatrixArray(PropertyID("_AccessMatrices"), matrices, 3);
    {
        LogCapture log;
        const float ten[10] = {};
        material->SetFloatArray(PropertyID("_AccessFloats"), ten, 10);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Property (_AccessFloats) exceeds previous array size (10 vs 5). Cap to previous size.");
    }
    int count = 0;
    const std::uint8_t* floats = material->GetArray(PropertyID("_AccessFloats"), kShaderPropFloat, count);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(count, 5);
    const std::uint8_t* stored = material->GetArray(PropertyID("_AccessMatrices"), kShaderPropMatrix, count);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(count, 3);
    float element;
    std::memcpy(&element, stored + 64 + 12 * 4, sizeof(element));
    EXPECT_EQ(element, 5.0f);
    EXPECT_EQ(material->GetArray(PropertyID("_AccessVectors"), kShaderPropFloat, count), nullptr)
        << "an array is found only under its own kind";
    EXPECT_EQ(count, 0);

    // None of these is saved: a shader change rebuilds without them.
    material->SetShader(shader);
    EXPECT_FALSE(material->HasProperty(matrixID));
    EXPECT_FALSE(material->HasProperty(PropertyID("_AccessFloats")));
    EXPECT_FALSE(material->HasProperty(PropertyID("_AccessBuffer")));
}

TEST_F(MaterialPropertyAccessTest, TilingComponentsUpdateTheStoreAndTheSavedEntry)
{
    Material* material = Material::CreateMaterial(TexturedShader(), 0);
    const int texture = PropertyID("_MainTex");
    material->SetTextureScaleAndOffset(texture, Vector2f(1.0000001f, 2), Vector2f(0, 0));
    material->SetTextureScaleOffsetComponent(texture, 2, 0.5f);
    material->SetTextureScaleOffsetComponent(texture, 7, 9.0f);
    const Vector4f st = material->GetTextureScaleAndOffset(texture);
    EXPECT_EQ(st.x, 1.0000001f) << "snapping needs both scales near 1";
    EXPECT_EQ(st.y, 2.0f);
    EXPECT_EQ(st.z, 0.5f);
    const MoxelTexEnv* saved = material->GetSavedProperties().FindTexEnv(texture);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->m_Offset.x, 0.5f);
    EXPECT_EQ(saved->m_Scale.y, 2.0f);

    // Binding nothing writes the unbound companions.
    material->SetTexture(texture, 0);
    const ShaderPropertyStore& store = material->GetSharedMaterialData()->properties;
    Vector4f texel;
    ASSERT_TRUE(store.GetTextureCompanion(store.FindTextureRecord(texture), kTextureCompanionTexelSize, texel));
    EXPECT_EQ(texel.x, 1.0f);
    EXPECT_EQ(texel.w, 1.0f);
}

TEST_F(MaterialPropertyAccessTest, CopiedPropertiesKeepTheTargetsShader)
{
    Material* source = Material::CreateMaterial(TexturedShader(), 0);
    source->SetColor(PropertyID("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    const float values[2] = {7, 8};
    source->SetFloatArray(PropertyID("_CopiedArray"), values, 2);
    source->EnableKeyword(core::string("ACCESS_COPY_KW"));
    source->SetCustomRenderQueue(2450);
    Shader* otherShader =
        MakeShader("Test/Other", {Property("_Cutoff", kSerializedPropRange, 0.3f, 0, 1)}, {SubShader(0)});
    Material* target = Material::CreateMaterial(otherShader, 0);
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShader(), otherShader);
    EXPECT_EQ(target->GetColor(PropertyID("_Color")).b, 0.3f);
    int count = 0;
    EXPECT_NE(target->GetArray(PropertyID("_CopiedArray"), kShaderPropFloat, count), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(target->IsKeywordEnabled(core::string("ACCESS_COPY_KW")));
    EXPECT_EQ(target->GetActualRenderQueue(), 2450);
    EXPECT_TRUE(target->GetSharedMaterialData()->HasFlag(kStateDirty)) << "hashes are redone for its own shader";
}
} // namespace
