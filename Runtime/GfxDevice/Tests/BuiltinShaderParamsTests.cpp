// The engine-supplied shader parameter names: lookups by kind with aliases and array names, array
// sizes, the names of indices, and the defaults of a device's values block.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
class BuiltinShaderParamsTest : public testing::Test
{
protected:
    // The names may already stand from the property-name table's start-up; building twice is a
    // no-op, so the tests leave them as they found them.
    void SetUp() override { InitBuiltinShaderParamNames(); }
};

enum Kind
{
    kPerDraw,
    kVector,
    kMatrix,
    kTexture
};

bool Find(Kind kind, const char* name, int* index)
{
    switch (kind)
    {
    case kPerDraw:
        return FindBuiltinPerDrawMatrix(name, index);
    case kVector:
        return FindBuiltinVectorParam(name, index);
    case kMatrix:
        return FindBuiltinMatrixParam(name, index);
    default:
        return FindBuiltinTexParam(name, index);
    }
}

TEST_F(BuiltinShaderParamsTest, NamesAliasesAndArrayNamesFindTheirIndexInTheirKindOnly)
{
    struct Case
    {
        const char* name;
        int perDraw, vector, matrix, texture; // -1: not a name of that kind
        int arraySize;                        // of the vector or matrix found
    };
    const Case cases[] = {
        {"moxel_LightColor", -1, 0, -1, -1, 8},
        {"moxel_LightColor0", -1, 0, -1, -1, 8},
        {"moxel_LightColor3", -1, 3, -1, -1, 1},
        {"glstate_light2_position", -1, 10, -1, -1, 1},
        {"glstate_light1_spotDirection", -1, 17, -1, -1, 1},
        {"_ShadowOffsets", -1, 47, -1, -1, 4},
        {"moxel_CameraWorldClipPlanes", -1, 87, -1, -1, 6},
        {"moxel_StereoScaleOffset", -1, 112, -1, -1, 1},
        {"moxel_LightIndicesOffsetAndCount", -1, 113, -1, -1, 1},
        {"moxel_MatrixV", 2, -1, 1, -1, 1},
        {"glstate_matrix_projection", 4, -1, 0, -1, 1},
        {"_CameraToWorld", -1, -1, 5, -1, 1},
        {"moxel_WorldToShadow", -1, -1, 6, -1, 4},
        {"_World2Shadow3", -1, -1, 9, -1, 1},
        {"moxel_ProbeVolumeWorldToObject", -1, -1, 18, -1, 1},
        {"_Object2World", 0, -1, -1, -1, 0},
        {"_World2Object", 1, -1, -1, -1, 0},
        {"bump", -1, -1, -1, 7, 0},
        {"moxel_ProbeVolumeSH", -1, -1, -1, 22, 0},
        // Case-sensitive, exact names only.
        {"Bump", -1, -1, -1, -1, 0},
        {"moxel_lightcolor0", -1, -1, -1, -1, 0},
        {"moxel_LightColor0 ", -1, -1, -1, -1, 0},
        {"moxel_LightColor8", -1, -1, -1, -1, 0},
        {"", -1, -1, -1, -1, 0},
        {"_Color", -1, -1, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        const int expected[4] = {c.perDraw, c.vector, c.matrix, c.texture};
        for (int kind = kPerDraw; kind <= kTexture; ++kind)
        {
            int index = -77;
            const bool found = Find(static_cast<Kind>(kind), c.name, &index);
            EXPECT_EQ(found, expected[kind] >= 0) << c.name << " kind " << kind;
            EXPECT_EQ(index, found ? expected[kind] : -77) << c.name << " kind " << kind;
        }
        if (c.vector >= 0)
        {
            EXPECT_EQ(GetBuiltinVectorParamArraySize(c.vector), c.arraySize) << c.name;
        }
        if (c.matrix >= 0)
        {
            EXPECT_EQ(GetBuiltinMatrixParamArraySize(c.matrix), c.arraySize) << c.name;
        }
    }
    EXPECT_FALSE(FindBuiltinVectorParam(nullptr, nullptr));
    EXPECT_TRUE(FindBuiltinTexParam("white", nullptr)) << "the index is optional";
}

TEST_F(BuiltinShaderParamsTest, IndicesNameTheirTableEntryAndOutOfRangeIsNotInitialised)
{
    struct Case
    {
        const char* (*nameOf)(int);
        int index;
        const char* name;
    };
    const Case cases[] = {
        {&GetBuiltinPerDrawMatrixName, 0, "moxel_ObjectToWorld"},
        {&GetBuiltinPerDrawMatrixName, 5, "moxel_MatrixVP"},
        {&GetBuiltinPerDrawMatrixName, 6, "<noninit>"},
        {&GetBuiltinVectorParamName, 38, "_ProjectionParams"},
        {&GetBuiltinVectorParamName, 113, "moxel_LightIndicesOffsetAndCount"},
        {&GetBuiltinVectorParamName, 114, "<noninit>"},
        {&GetBuiltinVectorParamName, -1, "<noninit>"},
        {&GetBuiltinMatrixParamName, 18, "moxel_ProbeVolumeWorldToObject"},
        {&GetBuiltinMatrixParamName, 19, "<noninit>"},
        {&GetBuiltinTexParamName, 0, "white"},
        {&GetBuiltinTexParamName, 22, "moxel_ProbeVolumeSH"},
        {&GetBuiltinTexParamName, 23, "<noninit>"},
        {&GetBuiltinTexParamName, -2147483647 - 1, "<noninit>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.nameOf(c.index), c.name) << c.index;
    // Every name of the tables finds its own index again.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    for (int i = 0; i < kBuiltinTexParamCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTexParam(GetBuiltinTexParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    // Sizes out of range read as single values.
    EXPECT_EQ(GetBuiltinVectorParamArraySize(-1), 1);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(114), 1);
    EXPECT_EQ(GetBuiltinMatrixParamArraySize(19), 1);
}

TEST_F(BuiltinShaderParamsTest, OnlyTheEightArrayNamesAreArrays)
{
    for (const char* name : {"moxel_LightColor", "moxel_LightPosition", "moxel_SpotDirection", "moxel_LightAtten",
                             "_ShadowOffsets", "moxel_ShadowSplitSpheres", "moxel_CameraWorldClipPlanes",
                             "moxel_WorldToShadow"})
        EXPECT_TRUE(IsBuiltinArrayParamName(name)) << name;
    for (const char* name : {"moxel_LightColor0", "moxel_WorldToShadow0", "_World2Shadow", "white", ""})
        EXPECT_FALSE(IsBuiltinArrayParamName(name)) << name;
    EXPECT_FALSE(IsBuiltinArrayParamName(nullptr));
}

TEST_F(BuiltinShaderParamsTest, ANewDeviceReadsTheDefaultValuesThroughTaggedIds)
{
    NullGfxDevice device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(values.changed, 0);
    struct VectorCase
    {
        int index;
        Vector4f value;
        int count;
    };
    const VectorCase vectors[] = {
        {10, Vector4f(1, 0, 0, 0), 1},  {8, Vector4f(1, 0, 0, 0), 8},   {15, Vector4f(1, 0, 0, 0), 1},
        {16, Vector4f(0, 0, 0, 0), 8},  {112, Vector4f(1, 1, 0, 0), 1}, {0, Vector4f(0, 0, 0, 0), 8},
        {73, Vector4f(0, 0, 0, 0), 1},
    };
    for (const VectorCase& c : vectors)
    {
        const BuiltinParamValue got = GetBuiltinParamValue(values, static_cast<int>(kBuiltinParamVectorTag | c.index));
        ASSERT_NE(got.value, nullptr) << c.index;
        EXPECT_EQ(*static_cast<const Vector4f*>(got.value), c.value) << c.index;
        EXPECT_EQ(got.count, c.count) << c.index;
    }
    const BuiltinParamValue matrix = GetBuiltinParamValue(values, static_cast<int>(kBuiltinParamMatrixTag | 18));
    ASSERT_NE(matrix.value, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((*static_cast<const Matrix4x4f*>(matrix.value))[i], 0.0f);
    EXPECT_EQ(GetBuiltinParamValue(values, static_cast<int>(kBuiltinParamMatrixTag | 6)).count, 4);

    const BuiltinParamValue texture = GetBuiltinParamValue(values, static_cast<int>(kBuiltinParamTextureTag | 7));
    ASSERT_NE(texture.value, nullptr);
    const auto* slot = static_cast<const BuiltinTextureSlot*>(texture.value);
    EXPECT_EQ(slot->textureID, 0u);
    EXPECT_EQ(slot->dimension, 0);
    EXPECT_EQ(slot->requiredDimension, 1);
    EXPECT_EQ(slot->reserved, 0);
    EXPECT_EQ(slot->fallbackName, -1);
    EXPECT_EQ(texture.count, 1);

    // Untagged ids and indices past their kind read nothing.
    for (std::uint32_t id : {5u, kBuiltinParamVectorTag | 114u, kBuiltinParamMatrixTag | 19u,
                             kBuiltinParamTextureTag | 23u, kBuiltinParamVectorTag | 0x3FFFFFFFu})
    {
        const BuiltinParamValue none = GetBuiltinParamValue(values, static_cast<int>(id));
        EXPECT_EQ(none.value, nullptr) << std::hex << id;
        EXPECT_EQ(none.count, 0) << std::hex << id;
    }
    EXPECT_EQ(GetBuiltinParamTag(static_cast<int>(0xC0000007u)), kBuiltinParamTextureTag);
    EXPECT_EQ(GetBuiltinParamIndex(static_cast<int>(0xC0000007u)), 7);
}
} // namespace
