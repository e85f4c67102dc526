#pragma once
// The stored render state of a pass. Each value is a fixed number or, with a property name, the
// value of that property at draw time; names are held as property-name ids (-1 for none) and
// stored as text ("<noninit>" for none). The state record is of version 2: a version-1 state kept
// its one blend state as direct fields, which the safe read takes into rtBlend0.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedTagMap.h"

struct SerializedShaderFloatValue
{
    MOXEL_DECLARE_SERIALIZE(SerializedShaderFloatValue)
    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    float val = 0.0f;
    FastPropertyName name;
};

struct SerializedShaderVectorValue
{
    MOXEL_DECLARE_SERIALIZE(SerializedShaderVectorValue)
    SerializedShaderFloatValue x;
    SerializedShaderFloatValue y;
    SerializedShaderFloatValue z;
    SerializedShaderFloatValue w;
    FastPropertyName name;
};

struct SerializedShaderRTBlendState
{
    MOXEL_DECLARE_SERIALIZE(SerializedShaderRTBlendState)
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend;
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha;
    SerializedShaderFloatValue blendOp;
    SerializedShaderFloatValue blendOpAlpha;
    SerializedShaderFloatValue colMask{15.0f};
};

struct SerializedStencilOp
{
    MOXEL_DECLARE_SERIALIZE(SerializedStencilOp)
    SerializedShaderFloatValue pass;
    SerializedShaderFloatValue fail;
    SerializedShaderFloatValue zFail;
    SerializedShaderFloatValue comp;
};

constexpr int kSerializedRenderTargetCount = 8;

struct SerializedShaderState
{
    MOXEL_DECLARE_SERIALIZE(SerializedShaderState)
    core::string m_Name;
    SerializedShaderFloatValue zTest;
    SerializedShaderFloatValue zWrite;
    SerializedShaderFloatValue culling;
    SerializedShaderFloatValue offsetFactor;
    SerializedShaderFloatValue offsetUnits;
    SerializedShaderFloatValue alphaToMask;
    SerializedShaderRTBlendState rtBlend[kSerializedRenderTargetCount];
    SerializedStencilOp stencilOp;
    SerializedStencilOp stencilOpFront;
    SerializedStencilOp stencilOpBack;
    SerializedShaderFloatValue stencilReadMask;
    SerializedShaderFloatValue stencilWriteMask;
    SerializedShaderFloatValue stencilRef;
    SerializedShaderFloatValue fogStart;
    SerializedShaderFloatValue fogEnd;
    SerializedShaderFloatValue fogDensity;
    SerializedShaderVectorValue fogColor;
    // Set here: data without these fields must not leave them undefined.
    std::int32_t fogMode = 0;
    std::int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    std::int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;
};
