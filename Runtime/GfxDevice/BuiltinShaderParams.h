#pragma once
// The engine-supplied shader parameters: the fixed names under which shaders read transforms,
// lights, shadows, fog, time, ambient and probe data and default textures, the start-up lookup that
// turns such a name into its kind and index, and the block of current values every graphics device
// keeps (BuiltinShaderParamValues, part of the device's base state).
//
// Four kinds exist: six per-draw matrices that devices supply for every draw from their own matrix
// state, and vectors, matrices and textures whose values live in the block. An interned shader
// property name (FastPropertyName) tags built-in names in the top two bits of its id: a vector is
// index | 0x40000000, a matrix index | 0x80000000, a texture index | 0xC0000000.
//
// The name tables are static. The lookup object exists from InitBuiltinShaderParamNames (the
// property-name table's start-up) to CleanupBuiltinShaderParamNames and is read without locks.
// Names are compared case-sensitively.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

enum BuiltinPerDrawMatrix : int
{
    kPerDrawMatrixObjectToWorld = 0,
    kPerDrawMatrixWorldToObject = 1,
    kPerDrawMatrixView = 2,
    kPerDrawMatrixInvView = 3,
    kPerDrawMatrixProjection = 4,
    kPerDrawMatrixViewProjection = 5,
    kBuiltinPerDrawMatrixCount = 6,
};

// The vectors the device's base operations write; the rest are numbered by the name table.
enum BuiltinShaderVectorParam : int
{
    kShaderVecLightPosition0 = 8,
    kShaderVecProjectionParams = 38,
    kShaderVecStereoEyeIndex = 111,
    kShaderVecStereoScaleOffset = 112,
    kBuiltinVectorParamCount = 114,
};

enum BuiltinShaderMatrixParam : int
{
    kShaderMatProjection = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProjection = 3,
    kBuiltinMatrixParamCount = 19,
};

enum : int
{
    kBuiltinTexParamCount = 23,
};

// The tags of built-in names in a property-name id.
enum : std::uint32_t
{
    kBuiltinParamTagMask = 0xC0000000u,
    kBuiltinParamVectorTag = 0x40000000u,
    kBuiltinParamMatrixTag = 0x80000000u,
    kBuiltinParamTextureTag = 0xC0000000u,
};

// The kind a property-name id's tag names: 0 for an ordinary property, else one of the tags above.
inline std::uint32_t GetBuiltinParamTag(int propertyNameID)
{
    return static_cast<std::uint32_t>(propertyNameID) & kBuiltinParamTagMask;
}
inline int GetBuiltinParamIndex(int propertyNameID)
{
    return static_cast<int>(static_cast<std::uint32_t>(propertyNameID) & ~kBuiltinParamTagMask);
}

// Builds the lookup object; nothing when it exists.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// The name at an index of the static tables; "<noninit>" for an index out of range (negative
// values too). They do not need the lookup object.
const char* GetBuiltinPerDrawMatrixName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexParamName(int index);

// True, with the index written when outIndex is not null, when the name, an alias or an array name
// of that kind matches exactly. False, outIndex untouched, otherwise and before the lookup exists.
bool FindBuiltinPerDrawMatrix(const char* name, int* outIndex);
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTexParam(const char* name, int* outIndex);

// The eight array names ("moxel_LightColor", ..., "moxel_WorldToShadow").
bool IsBuiltinArrayParamName(const char* name);

// The number of consecutive elements an index reads: an array's length at its first index, else 1.
// An index out of range gives 1.
int GetBuiltinVectorParamArraySize(int index);
int GetBuiltinMatrixParamArraySize(int index);

// A built-in texture: its five words read the same way as the head of a texture entry of a shader
// property store, so one reader serves both.
struct BuiltinTextureSlot
{
    TextureID textureID;          // 0 = no texture
    std::int32_t dimension;       // TextureDimension of the bound texture
    std::int32_t requiredDimension; // TextureDimension the built-in asks for, 1 = any
    std::int32_t reserved;        // setters clear it
    std::int32_t fallbackName;    // property-name id of a built-in texture to fall back on, -1 none
};

// The current values of one device. The constructor writes the defaults: change flag 0, every
// vector zero except the x of "moxel_LightPosition0" to "moxel_LightPosition7" (1) and
// "moxel_StereoScaleOffset" (1, 1, 0, 0), every matrix zero, every texture slot {0, 0, 1, 0, -1}.
// Writers store values straight into the block and set the change flag.
struct BuiltinShaderParamValues
{
    BuiltinShaderParamValues();

    std::uint8_t changed;
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    BuiltinTextureSlot textures[kBuiltinTexParamCount];
};

// What a tagged property-name id reads in a values block: the first value and how many values
// follow (a vector or matrix array's length, one texture slot). Null, count 0, for an untagged id or
// an index out of range.
struct BuiltinParamValue
{
    const void* value;
    int count;
};
BuiltinParamValue GetBuiltinParamValue(const BuiltinShaderParamValues& values, int propertyNameID);
