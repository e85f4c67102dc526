#pragma once
// The stored form of line parameters ("LineParameters", version 2): "widthMultiplier", the
// "widthCurve", the "colorGradient", the ints "numCornerVertices", "numCapVertices", "alignment" and
// "textureMode", the bool "generateLightingData", then alignment to 4. Data of version 1 held only
// "startWidth", "endWidth" and the packed colours "m_StartColor" and "m_EndColor": the widths
// become a two-key curve under a multiplier of the larger width when it is above 1 (else 1), the
// colours a two-key gradient. Readers write into the block: its owner unshares it first.

#include <algorithm>
#include <cmath>

#include "Runtime/Math/AnimationCurveTransfer.h"
#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Renderers/LineParameters.h"

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    if (!transfer.IsVersionAtMost(1))
        return;
    float startWidth = 1.0f, endWidth = 1.0f;
    transfer.Transfer(startWidth, "startWidth");
    transfer.Transfer(endWidth, "endWidth");
    const float wider = endWidth > startWidth ? endWidth : startWidth;
    // A NaN fails the comparison and keeps 1.
    widthMultiplier = wider > 1.0f ? wider : 1.0f;
    widthCurve.GetKeys().clear();
    widthCurve.AddKey(Keyframe(0.0f, startWidth / widthMultiplier));
    widthCurve.AddKey(Keyframe(1.0f, endWidth / widthMultiplier));
    GradientPackedKeyColor start{0xFFFFFFFFu}, end{0xFFFFFFFFu};
    transfer.Transfer(start, "m_StartColor");
    transfer.Transfer(end, "m_EndColor");
    const bool swapped = transfer.NeedsFlag(kTransferSwapEndianess);
    const ColorRGBAf startColor = UnpackGradientKeyColor(start.rgba, swapped);
    const ColorRGBAf endColor = UnpackGradientKeyColor(end.rgba, swapped);
    const GradientColorKey colors[2] = {{startColor, 0.0f}, {endColor, 1.0f}};
    const GradientAlphaKey alphas[2] = {{startColor.a, 0.0f}, {endColor.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}
