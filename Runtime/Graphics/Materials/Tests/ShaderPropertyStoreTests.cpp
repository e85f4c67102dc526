// The property store: kind groups and their order, companion indices that survive adds, values
// that start zeroed, the 1 MiB data limit, copies and shared release.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The test executable does not run the runtime's initialisers: the table is created here, as the
// runtime start-up would.
int ID(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

TEST(ShaderPropertyStoreTest, GroupsStayOrderedByKindWhateverTheOrderOfAdds)
{
    ShaderPropertyStore store(kMemMaterial);
    const int tex = store.AddTextureProperty(FastTexturePropertyName(ID("_StoreTex")));
    ASSERT_GE(tex, 0);
    store.SetVector(ID("_StoreVec"), Vector4f(1, 2, 3, 4), 0);
    store.SetFloat(ID("_StoreFloatA"), 0, 0.25f);
    store.SetFloat(ID("_StoreFloatB"), 0, 0.5f);

    // Floats first in the order added, then vectors (the texture's three companions came with it).
    EXPECT_EQ(store.GetPropertyCount(), 7);
    EXPECT_EQ(store.GetGroupEnd(kShaderPropFloat), 2);
    EXPECT_EQ(store.GetNameAt(0), ID("_StoreFloatA"));
    EXPECT_EQ(store.GetNameAt(1), ID("_StoreFloatB"));
    EXPECT_EQ(store.GetNameAt(2), ID("_StoreTex_ST"));
    EXPECT_EQ(store.GetNameAt(3), ID("_StoreTex_TexelSize"));
    EXPECT_EQ(store.GetNameAt(4), ID("_StoreTex_HDR"));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(store.IsCompanionAt(i)) << i;
    EXPECT_EQ(store.GetNameAt(5), ID("_StoreVec"));
    EXPECT_FALSE(store.IsCompanionAt(5));
    EXPECT_EQ(store.GetNameAt(6), ID("_StoreTex"));
    EXPECT_EQ(store.GetFloatAt(1), 0.5f);
    EXPECT_EQ(store.GetVectorAt(5).z, 3.0f);

    // The companion's relative index still finds it after the float group grew in front of it.
    Vector4f st;
    ASSERT_TRUE(store.GetTextureScaleOffset(store.FindTextureRecord(ID("_StoreTex")), st));
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.w, 0.0f);
    store.SetTextureScaleOffset(tex, FastTexturePropertyName(ID("_StoreTex")), 2, 3, 0.5f, 0.25f);
    EXPECT_EQ(store.GetVectorAt(store.Find(ID("_StoreTex_ST"), kShaderPropVector)).y, 3.0f);

    // A second set changes the value in place; the colour bit stays once given.
    store.SetVector(ID("_StoreVec"), Vector4f(5, 6, 7, 8), kShaderPropFlagColor);
    store.SetVector(ID("_StoreVec"), Vector4f(9, 9, 9, 9), 0);
    const int vec = store.Find(ID("_StoreVec"), kShaderPropVector);
    EXPECT_TRUE(store.IsColorAt(vec));
    EXPECT_EQ(store.GetVectorAt(vec).x, 9.0f);
    EXPECT_EQ(store.GetPropertyCount(), 7);
    EXPECT_TRUE(store.HasProperty(ID("_StoreTex")));
    EXPECT_EQ(store.Find(ID("_StoreTex"), kShaderPropFloat), -1);
}

TEST(ShaderPropertyStoreTest, NewValuesAreZeroedAndComponentsTakeTheDefault)
{
    ShaderPropertyStore store(kMemMaterial);
    // Bytes left by earlier values must not show through in a new property.
    store.SetVector(ID("_Dirty"), Vector4f(5, 5, 5, 5), 0);
    store.Clear(true);
    const int vector = store.AddProperty(ID("_Fresh"), kShaderPropVector, 1);
    const int number = store.AddProperty(ID("_FreshFloat"), kShaderPropFloat, 1);
    ASSERT_GE(vector, 0);
    ASSERT_EQ(number, 0);
    const Vector4f fresh = store.GetVectorAt(store.Find(ID("_Fresh"), kShaderPropVector));
    EXPECT_EQ(fresh.x, 0.0f);
    EXPECT_EQ(fresh.w, 0.0f);
    EXPECT_EQ(store.GetFloatAt(number), 0.0f);

    store.SetVectorComponent(ID("_Component"), 2, Vector4f(7, 7, 7, 7), 0, 1.5f);
    const Vector4f value = store.GetVectorAt(store.Find(ID("_Component"), kShaderPropVector));
    EXPECT_EQ(value.x, 7.0f);
    EXPECT_EQ(value.z, 1.5f);
    store.SetVectorComponent(ID("_Component"), 0, Vector4f(0, 0, 0, 0), 0, -1.0f);
    EXPECT_EQ(store.GetVectorAt(store.Find(ID("_Component"), kShaderPropVector)).z, 1.5f);

    EXPECT_EQ(store.AddProperty(ID("_Bad"), kShaderPropVector, 0), -1);
    EXPECT_EQ(store.AddProperty(ID("_Bad"), static_cast<ShaderPropertyKind>(7), 1), -1);
    EXPECT_EQ(store.SetVectorComponent(ID("_Bad"), 4, Vector4f(0, 0, 0, 0), 0, 1.0f), -1);
}

TEST(ShaderPropertyStoreTest, DataBeyondOneMebibyteIsRefused)
{
    ShaderPropertyStore store(kMemMaterial);
    // 16 arrays of 1023 matrices take 1,047,552 bytes; the next array would pass 1 MiB.
    for (int i = 0; i < 15; ++i)
        ASSERT_GE(store.AddProperty(ID("_Big"), kShaderPropMatrix, 1023), 0);
    LogCapture log;
    const int before = store.GetPropertyCount();
    EXPECT_EQ(store.AddProperty(ID("_TooBig"), kShaderPropMatrix, 1023), 15);
    EXPECT_EQ(store.AddProperty(ID("_TooBig2"), kShaderPropMatrix, 1023), -1);
    EXPECT_EQ(store.GetPropertyCount(), before + 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'_TooBig2' does not fit"), std::string::npos);
    EXPECT_EQ(store.SetFloat(ID("_AfterFull"), 0, 1.0f), 0) << "small values still fit";
}

TEST(ShaderPropertyStoreTest, SharedCopyIsIndependentAndReleasedByItsLastHolder)
{
    ShaderPropertyStore source(kMemMaterial);
    source.SetFloat(ID("_Shared"), 0, 1.0f);
    ShaderPropertyStore* copy = ShaderPropertyStore::CreateCopy(kMemShader, source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetMemoryLabel(), kMemShader);
    source.SetFloat(ID("_Shared"), 0, 2.0f);
    EXPECT_EQ(copy->GetFloatAt(copy->Find(ID("_Shared"), kShaderPropFloat)), 1.0f);
    copy->AddRef();
    copy->Release();
    EXPECT_EQ(copy->GetRefCount(), 1);
    copy->Release();
    source.Clear(false);
    EXPECT_EQ(source.GetPropertyCount(), 0);
    EXPECT_EQ(source.Find(ID("_Shared"), kShaderPropFloat), -1);
}
} // namespace

namespace
{
// The store's sheet view is what the GPU parameter packers read: a render-thread blob packed from
// it carries the store's own values.
TEST(ShaderPropertyStoreTest, ItsSheetViewFeedsTheParameterPackers)
{
    ShaderPropertyStore store(kMemMaterial);
    store.SetFloat(ID("_ViewGloss"), 0, 0.75f);
    store.SetVector(ID("_ViewTint"), Vector4f(1, 2, 3, 4), 0);
    GpuProgramParameters params;
    params.AddValueParam("_ViewTint", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    params.AddValueParam("_ViewGloss", 1, 0, kShaderParamFloat, 1, -1, nullptr);
    ASSERT_TRUE(params.FinishSetup());
    dynamic_array<std::uint8_t> blob(kMemGfxDevice);
    params.PackPropertyBlock(store.GetSheetView(), blob);

    // The float entry (index 0), then the vector entry (index 1), then the terminator.
    ASSERT_GE(blob.size(), 4u + 4u + 4u + 16u + 4u);
    std::int16_t index;
    std::uint16_t count;
    float values[4];
    std::memcpy(&index, blob.data(), 2);
    std::memcpy(&count, blob.data() + 2, 2);
    std::memcpy(values, blob.data() + 4, 4);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0], 0.75f);
    std::memcpy(&index, blob.data() + 8, 2);
    std::memcpy(values, blob.data() + 12, 16);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(values[2], 3.0f);
}
} // namespace
