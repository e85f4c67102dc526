#include "Runtime/Shaders/PassStateFromSerialized.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
StateValue Convert(const SerializedShaderFloatValue& stored)
{
    return StateValue{stored.name.index == -1 ? stored.val : 0.0f, stored.name.index};
}

void ConvertBlend(const SerializedShaderRTBlendState& stored, PassBlendValues& out)
{
    out.srcBlend = Convert(stored.srcBlend);
    out.destBlend = Convert(stored.destBlend);
    out.srcBlendAlpha = Convert(stored.srcBlendAlpha);
    out.destBlendAlpha = Convert(stored.destBlendAlpha);
    out.blendOp = Convert(stored.blendOp);
    out.blendOpAlpha = Convert(stored.blendOpAlpha);
    out.colMask = Convert(stored.colMask);
}

void ConvertStencil(const SerializedStencilOp& stored, PassStencilValues& out)
{
    out.comp = Convert(stored.comp);
    out.pass = Convert(stored.pass);
    out.fail = Convert(stored.fail);
    out.zFail = Convert(stored.zFail);
}

bool IsFixedOne(const SerializedShaderFloatValue& value)
{
    return value.name.index == -1 && value.val == 1.0f;
}
} // namespace

void BuildPassStateFromSerialized(PassState& state, const SerializedShaderState& stored,
                                  PropertyNameSet* usedProperties,
                                  const ShaderPropertyStore* globalProperties)
{
    state.culling = Convert(stored.culling);
    state.offsetUnits = Convert(stored.offsetUnits);
    state.offsetFactor = Convert(stored.offsetFactor);
    // Shadow casters are written with a unit offset that the engine's own shadow bias replaces.
    if (IsFixedOne(stored.offsetUnits) && IsFixedOne(stored.offsetFactor) &&
        FindShaderTagValue(stored.m_Tags.tags, kShaderTagLightMode) == kShaderTagShadowCaster)
    {
        state.offsetUnits.value = 0.0f;
        state.offsetFactor.value = 0.0f;
    }
    state.rtSeparateBlend = stored.rtSeparateBlend;
    const int targets = stored.rtSeparateBlend ? kSerializedRenderTargetCount : 1;
    for (int i = 0; i < targets; ++i)
        ConvertBlend(stored.rtBlend[i], state.rtBlend[i]);
    state.alphaToMask = Convert(stored.alphaToMask);
    state.zTest = Convert(stored.zTest);
    state.zWrite = Convert(stored.zWrite);
    state.stencilRef = Convert(stored.stencilRef);
    if (usedProperties != nullptr && state.stencilRef.name != -1 &&
        GetBuiltinParamTag(state.stencilRef.name) == 0)
        usedProperties->Insert(state.stencilRef.name);
    state.stencilReadMask = Convert(stored.stencilReadMask);
    state.stencilWriteMask = Convert(stored.stencilWriteMask);
    ConvertStencil(stored.stencilOp, state.stencilOp);
    ConvertStencil(stored.stencilOpFront, state.stencilOpFront);
    ConvertStencil(stored.stencilOpBack, state.stencilOpBack);
    state.gpuProgramID = stored.gpuProgramID;
    state.EnsureStateObjects(0, globalProperties, globalProperties);
}
