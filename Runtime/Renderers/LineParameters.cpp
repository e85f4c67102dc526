#include "Runtime/Renderers/LineParameters.h"

#include <algorithm>
#include <cmath>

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

namespace
{
// A channel as 8 bits read back: clamped to 0..1, times 255, rounded down after adding a half.
float ToByteValue(float channel)
{
    const float clamped = std::clamp(std::isnan(channel) ? 0.0f : channel, 0.0f, 1.0f);
    return std::floor(clamped * 255.0f + 0.5f) / 255.0f;
}

ColorRGBAf ToByteColor(const ColorRGBAf& c)
{
    return ColorRGBAf(ToByteValue(c.r), ToByteValue(c.g), ToByteValue(c.b), ToByteValue(c.a));
}

void StoreKeyColor(Gradient& gradient, int colorKey, int alphaKey, const ColorRGBAf& color)
{
    const ColorRGBAf rounded = ToByteColor(color);
    ColorRGBAf& rgb = gradient.GetKey(colorKey);
    rgb.r = rounded.r;
    rgb.g = rounded.g;
    rgb.b = rounded.b;
    gradient.GetKey(alphaKey).a = rounded.a;
}
} // namespace

float GetLineStartWidth(const LineParameters& parameters)
{
    const AnimationCurve& curve = parameters.widthCurve;
    return curve.GetKeyCount() == 0 ? 0.0f : curve.GetKey(0).value * parameters.widthMultiplier;
}

void SetLineStartWidth(LineParameters& parameters, float width)
{
    AnimationCurve& curve = parameters.widthCurve;
    if (curve.GetKeyCount() == 0)
        return;
    curve.GetKey(0).value = width / parameters.widthMultiplier;
    curve.InvalidateCache();
}

float GetLineEndWidth(const LineParameters& parameters)
{
    const AnimationCurve& curve = parameters.widthCurve;
    const int count = curve.GetKeyCount();
    return count == 0 ? 0.0f : curve.GetKey(count - 1).value * parameters.widthMultiplier;
}

void SetLineEndWidth(LineParameters& parameters, float width)
{
    AnimationCurve& curve = parameters.widthCurve;
    const float value = width / parameters.widthMultiplier;
    if (curve.GetKeyCount() > 1)
    {
        curve.GetKey(curve.GetKeyCount() - 1).value = value;
        curve.InvalidateCache();
    }
    else
        curve.AddKey(Keyframe(1.0f, value));
}

ColorRGBAf GetLineStartColor(const LineParameters& parameters)
{
    const Gradient& gradient = parameters.colorGradient;
    const ColorRGBAf& rgb = gradient.GetKey(0);
    return ToByteColor(ColorRGBAf(rgb.r, rgb.g, rgb.b, gradient.GetKey(0).a));
}

void SetLineStartColor(LineParameters& parameters, const ColorRGBAf& color)
{
    StoreKeyColor(parameters.colorGradient, 0, 0, color);
}

ColorRGBAf GetLineEndColor(const LineParameters& parameters)
{
    return ToByteColor(parameters.colorGradient.Evaluate(1.0f));
}

void SetLineEndColor(LineParameters& parameters, const ColorRGBAf& color)
{
    Gradient& gradient = parameters.colorGradient;
    // A gradient always holds at least two keys of each kind (it validates its keys).
    StoreKeyColor(gradient, std::max(1, gradient.GetNumColorKeys() - 1), std::max(1, gradient.GetNumAlphaKeys() - 1),
                  color);
}
