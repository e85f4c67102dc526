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

bool SetTrailWidthMultiplier(LineParameters*& parameters, float value)
{
    LineParameters* block = parameters;
    // Acquire: a count of 1 left by another holder's release means that holder is done with it.
    if (block->refCount.load(std::memory_order_acquire) != 1)
    {
        block = LineParameters::Unshare(block);
        if (block == nullptr)
            return false;
        parameters = block;
    }
    block->widthMultiplier = value;
    return true;
}
