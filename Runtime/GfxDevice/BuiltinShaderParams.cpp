#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"

namespace
{
constexpr const char kNotInitializedName[] = "<noninit>";

constexpr const char* kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "moxel_ObjectToWorld", "moxel_WorldToObject",       "moxel_MatrixV",
    "moxel_MatrixInvV",    "glstate_matrix_projection", "moxel_MatrixVP",
};

constexpr const char* kVectorNames[kBuiltinVectorParamCount] = {
    "moxel_LightColor0",
    "moxel_LightColor1",
    "moxel_LightColor2",
    "moxel_LightColor3",
    "moxel_LightColor4",
    "moxel_LightColor5",
    "moxel_LightColor6",
    "moxel_LightColor7",
    "moxel_LightPosition0",
    "moxel_LightPosition1",
    "moxel_LightPosition2",
    "moxel_LightPosition3",
    "moxel_LightPosition4",
    "moxel_LightPosition5",
    "moxel_LightPosition6",
    "moxel_LightPosition7",
    "moxel_SpotDirection0",
    "moxel_SpotDirection1",
    "moxel_SpotDirection2",
    "moxel_SpotDirection3",
    "moxel_SpotDirection4",
    "moxel_SpotDirection5",
    "moxel_SpotDirection6",
    "moxel_SpotDirection7",
    "moxel_LightAtten0",
    "moxel_LightAtten1",
    "moxel_LightAtten2",
    "moxel_LightAtten3",
    "moxel_LightAtten4",
    "moxel_LightAtten5",
    "moxel_LightAtten6",
    "moxel_LightAtten7",
    "moxel_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "moxel_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "moxel_OrthoParams",
    "_LightPositionRange",
    "moxel_Ambient",
    "moxel_LightmapFade",
    "moxel_OcclusionMaskSelector",
    "moxel_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "moxel_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "moxel_ShadowSplitSpheres0",
    "moxel_ShadowSplitSpheres1",
    "moxel_ShadowSplitSpheres2",
    "moxel_ShadowSplitSpheres3",
    "moxel_ShadowSplitSqRadii",
    "moxel_ShadowCascadeScales",
    "moxel_ShadowFadeCenterAndType",
    "moxel_ShadowColor",
    "moxel_LODFade",
    "moxel_LightmapST",
    "moxel_DynamicLightmapST",
    "moxel_SHAr",
    "moxel_SHAg",
    "moxel_SHAb",
    "moxel_SHBr",
    "moxel_SHBg",
    "moxel_SHBb",
    "moxel_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "moxel_DeltaTime",
    "moxel_4LightPosX0",
    "moxel_4LightPosY0",
    "moxel_4LightPosZ0",
    "moxel_4LightAtten0",
    "moxel_FogStart",
    "moxel_FogEnd",
    "moxel_FogDensity",
    "moxel_FogColor",
    "moxel_FogParams",
    "moxel_CameraWorldClipPlanes0",
    "moxel_CameraWorldClipPlanes1",
    "moxel_CameraWorldClipPlanes2",
    "moxel_CameraWorldClipPlanes3",
    "moxel_CameraWorldClipPlanes4",
    "moxel_CameraWorldClipPlanes5",
    "moxel_AmbientSky",
    "moxel_AmbientEquator",
    "moxel_AmbientGround",
    "moxel_IndirectSpecColor",
    "moxel_SpecCube0_HDR",
    "moxel_SpecCube0_BoxMax",
    "moxel_SpecCube0_BoxMin",
    "moxel_SpecCube0_ProbePosition",
    "moxel_SpecCube1_HDR",
    "moxel_SpecCube1_BoxMax",
    "moxel_SpecCube1_BoxMin",
    "moxel_SpecCube1_ProbePosition",
    "moxel_BillboardNormal",
    "moxel_BillboardTangent",
    "moxel_BillboardCameraParams",
    "moxel_ProbeVolumeMin",
    "moxel_ProbeVolumeSizeInv",
    "moxel_ProbeVolumeParams",
    "moxel_StereoEyeIndex",
    "moxel_StereoScaleOffset",
    "moxel_LightIndicesOffsetAndCount",
};

constexpr const char* kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection",
    "moxel_MatrixV",
    "moxel_MatrixInvV",
    "moxel_MatrixVP",
    "moxel_WorldToCamera",
    "moxel_CameraToWorld",
    "moxel_WorldToShadow0",
    "moxel_WorldToShadow1",
    "moxel_WorldToShadow2",
    "moxel_WorldToShadow3",
    "moxel_LightmapMatrix",
    "moxel_Projector",
    "moxel_ProjectorDistance",
    "moxel_ProjectorClip",
    "moxel_GUIClipTextureMatrix",
    "moxel_WorldToLight",
    "moxel_CameraProjection",
    "moxel_CameraInvProjection",
    "moxel_ProbeVolumeWorldToObject",
};

constexpr const char* kTexNames[kBuiltinTexParamCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "moxel_Lightmap",
    "moxel_LightmapInd",
    "moxel_ShadowMask",
    "moxel_DynamicLightmap",
    "moxel_DynamicDirectionality",
    "moxel_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "moxel_RandomRotation16",
    "moxel_NHxRoughness",
    "moxel_SpecCube0",
    "moxel_SpecCube1",
    "moxel_ProbeVolumeSH",
};

struct NamedIndex
{
    const char* name;
    int index;
};

constexpr NamedIndex kPerDrawMatrixAliases[] = {{"_Object2World", 0}, {"_World2Object", 1}};

constexpr NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},        {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

constexpr NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},        {"_World2Shadow0", 6},       {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},       {"_World2Shadow3", 9},       {"moxel_World2Shadow", 6},
    {"moxel_World2Shadow0", 6},  {"moxel_World2Shadow1", 7},  {"moxel_World2Shadow2", 8},
    {"moxel_World2Shadow3", 9},  {"_WorldToCamera", 4},       {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},     {"_Projector", 11},
    {"_ProjectorDistance", 12},  {"_ProjectorClip", 13},
};

struct ArrayName
{
    const char* name;
    int firstIndex;
    int length;
};

constexpr ArrayName kVectorArrays[] = {
    {"moxel_LightColor", 0, 8},         {"moxel_LightPosition", 8, 8},      {"moxel_SpotDirection", 16, 8},
    {"moxel_LightAtten", 24, 8},        {"_ShadowOffsets", 47, 4},          {"moxel_ShadowSplitSpheres", 55, 4},
    {"moxel_CameraWorldClipPlanes", 87, 6},
};

constexpr ArrayName kMatrixArrays[] = {{"moxel_WorldToShadow", 6, 4}};

// One kind's entries sorted by strcmp, and for vectors and matrices the array size of every index.
struct NameList
{
    // Parentheses: braces would make the label the first element of the integer array.
    NameList() : entries(kMemDynamicArray), arraySizes(kMemDynamicArray) {}

    dynamic_array<NamedIndex> entries;
    dynamic_array<std::uint16_t> arraySizes;

    template <std::size_t Count>
    void AddNames(const char* const (&names)[Count])
    {
        for (std::size_t i = 0; i < Count; ++i)
            entries.push_back(NamedIndex{names[i], static_cast<int>(i)});
    }
    template <std::size_t Count>
    void AddAliases(const NamedIndex (&aliases)[Count])
    {
        for (const NamedIndex& alias : aliases)
            entries.push_back(alias);
    }
    template <std::size_t Count>
    void AddArrays(const ArrayName (&arrays)[Count])
    {
        for (const ArrayName& array : arrays)
        {
            entries.push_back(NamedIndex{array.name, array.firstIndex});
            arraySizes[array.firstIndex] = static_cast<std::uint16_t>(array.length);
        }
    }
    void InitArraySizes(int count)
    {
        arraySizes.resize(static_cast<std::size_t>(count), std::uint16_t(1));
    }
    void Sort()
    {
        std::sort(entries.begin(), entries.end(),
                  [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* outIndex) const
    {
        if (name == nullptr)
            return false;
        const NamedIndex* found =
            std::lower_bound(entries.begin(), entries.end(), name,
                             [](const NamedIndex& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
        if (found == entries.end() || std::strcmp(found->name, name) != 0)
            return false;
        if (outIndex != nullptr)
            *outIndex = found->index;
        return true;
    }
    int ArraySize(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= arraySizes.size())
            return 1;
        return arraySizes[static_cast<std::size_t>(index)];
    }
};

struct BuiltinShaderParamNames
{
    NameList perDraw;
    NameList vectors;
    NameList matrices;
    NameList textures;
};

BuiltinShaderParamNames* s_Names = nullptr;

template <std::size_t Count>
const char* NameAt(const char* const (&names)[Count], int index)
{
    return static_cast<unsigned>(index) < Count ? names[index] : kNotInitializedName;
}
} // namespace

void InitBuiltinShaderParamNames()
{
    if (s_Names != nullptr)
        return;
    BuiltinShaderParamNames* names = new BuiltinShaderParamNames();

    names->perDraw.AddNames(kPerDrawMatrixNames);
    names->perDraw.AddAliases(kPerDrawMatrixAliases);
    names->perDraw.Sort();

    names->vectors.entries.reserve(kBuiltinVectorParamCount);
    names->vectors.AddNames(kVectorNames);
    names->vectors.InitArraySizes(kBuiltinVectorParamCount);
    names->vectors.AddAliases(kVectorAliases);
    names->vectors.AddArrays(kVectorArrays);
    names->vectors.Sort();

    names->matrices.AddNames(kMatrixNames);
    names->matrices.InitArraySizes(kBuiltinMatrixParamCount);
    names->matrices.AddAliases(kMatrixAliases);
    names->matrices.AddArrays(kMatrixArrays);
    names->matrices.Sort();

    names->textures.AddNames(kTexNames);
    names->textures.Sort();
    s_Names = names;
}

void CleanupBuiltinShaderParamNames()
{
    delete s_Names;
    s_Names = nullptr;
}

const char* GetBuiltinPerDrawMatrixName(int index)
{
    return NameAt(kPerDrawMatrixNames, index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, index);
}

const char* GetBuiltinTexParamName(int index)
{
    return NameAt(kTexNames, index);
}

bool FindBuiltinPerDrawMatrix(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->perDraw.Find(name, outIndex);
}

bool FindBuiltinVectorParam(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->vectors.Find(name, outIndex);
}

bool FindBuiltinMatrixParam(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->matrices.Find(name, outIndex);
}

bool FindBuiltinTexParam(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->textures.Find(name, outIndex);
}

bool IsBuiltinArrayParamName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const ArrayName& array : kVectorArrays)
        if (std::strcmp(array.name, name) == 0)
            return true;
    for (const ArrayName& array : kMatrixArrays)
        if (std::strcmp(array.name, name) == 0)
            return true;
    return false;
}

int GetBuiltinVectorParamArraySize(int index)
{
    return s_Names != nullptr ? s_Names->vectors.ArraySize(index) : 1;
}

int GetBuiltinMatrixParamArraySize(int index)
{
    return s_Names != nullptr ? s_Names->matrices.ArraySize(index) : 1;
}

BuiltinShaderParamValues::BuiltinShaderParamValues() : changed(0)
{
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    vectors[kShaderVecStereoScaleOffset] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    for (BuiltinTextureSlot& slot : textures)
        slot = BuiltinTextureSlot{0, 0, 1, 0, -1};
}

BuiltinParamValue GetBuiltinParamValue(const BuiltinShaderParamValues& values, int propertyNameID)
{
    const int index = GetBuiltinParamIndex(propertyNameID);
    switch (GetBuiltinParamTag(propertyNameID))
    {
    case kBuiltinParamVectorTag:
        if (index < kBuiltinVectorParamCount)
            return {&values.vectors[index], GetBuiltinVectorParamArraySize(index)};
        break;
    case kBuiltinParamMatrixTag:
        if (index < kBuiltinMatrixParamCount)
            return {&values.matrices[index], GetBuiltinMatrixParamArraySize(index)};
        break;
    case kBuiltinParamTextureTag:
        if (index < kBuiltinTexParamCount)
            return {&values.textures[index], 1};
        break;
    default:
        break;
    }
    return {nullptr, 0};
}
