#include "Runtime/Shaders/SerializedShaderState.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/SerializedShaderFields.h"

template <class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name.index, "name");
}

template <class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name.index, "name");
}

template <class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template <class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    static const char* const kBlendNames[kSerializedRenderTargetCount] = {
        "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    for (int i = 0; i < kSerializedRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], kBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    if (transfer.IsVersionAtMost(1))
    {
        // One blend state for every target, stored as fields of the state itself.
        SerializedShaderRTBlendState& blend = rtBlend[0];
        transfer.Transfer(blend.srcBlend, "srcBlend");
        transfer.Transfer(blend.destBlend, "destBlend");
        transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blend.blendOp, "blendOp");
        transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(blend.colMask, "colMask");
        rtSeparateBlend = false;
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

MOXEL_INSTANTIATE_SHADER_RECORD(SerializedShaderState)
