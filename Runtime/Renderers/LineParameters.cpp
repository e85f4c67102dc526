#include "Runtime/Renderers/LineParameters.h"

#include "Runtime/Allocator/MemoryMacros.h"

LineParameters::LineParameters(const LineParameters& source)
    : label(source.label), refCount(1), widthMultiplier(source.widthMultiplier), widthCurve(source.widthCurve),
      colorGradient(source.colorGradient), numCornerVertices(source.numCornerVertices),
      numCapVertices(source.numCapVertices), alignment(source.alignment), textureMode(source.textureMode),
      generateLightingData(source.generateLightingData)
{
}

LineParameters* LineParameters::Create(MemLabelIdentifier label)
{
    return MOXEL_NEW(LineParameters, label, label);
}

void LineParameters::Release()
{
    // The holder that drops the last reference sees every write the others made before theirs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier blockLabel = label;
        MOXEL_DELETE(this, blockLabel);
    }
}

LineParameters* LineParameters::Unshare(LineParameters* block)
{
    LineParameters* copy = MOXEL_NEW(LineParameters, block->label, *block);
    if (copy == nullptr)
        return nullptr;
    block->Release();
    return copy;
}

float GetTrailWidthMultiplier(const LineParameters* parameters)
{
    return parameters->widthMultiplier;
}

LineParameters* MakeLineParametersWritable(LineParameters*& parameters)
{
    // Acquire: a count of 1 left by another holder's release means that holder is done with it.
    if (parameters->refCount.load(std::memory_order_acquire) == 1)
        return parameters;
    LineParameters* copy = LineParameters::Unshare(parameters);
    if (copy != nullptr)
        parameters = copy;
    return copy;
}

void LineParameters::ResetToDefaults()
{
    widthMultiplier = 1.0f;
    widthCurve.GetKeys().clear();
    widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    widthCurve.InvalidateCache();
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
    generateLightingData = false;
}

bool SetTrailWidthMultiplier(LineParameters*& parameters, float value)
{
    LineParameters* block = MakeLineParametersWritable(parameters);
    if (block == nullptr)
        return false;
    block->widthMultiplier = value;
    return true;
}
