// The update zones of a custom render texture as the update draws hand them to the shader: three
// arrays in drawing order, batches of at most kMaxZonesPerBatch zones with one pass and swap flag,
// copies of zones that cross an edge of a wrapping texture, and the conversion between the
// normalized and the pixel zone space.

#include <cmath>

#include "Runtime/Graphics/CustomRenderTexture.h"

namespace
{
bool IsDefaultPass(std::int32_t pass, std::uint32_t shaderPass)
{
    return pass == -1 || static_cast<std::uint32_t>(pass) == shaderPass;
}
} // namespace

void CustomRenderTexture::RebuildZoneArrays()
{
    if (!m_ZonesDirty)
        return;
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_ZoneBatches.clear();
    if (!m_UpdateZones.empty())
    {
        for (size_t i = 0; i < m_UpdateZones.size(); ++i)
        {
            const UpdateZoneInfo& zone = m_UpdateZones[i];
            const std::int32_t id = static_cast<std::int32_t>(i);
            AppendZoneToArrays(Vector4f(zone.updateZoneCenter.x, zone.updateZoneCenter.y, zone.updateZoneCenter.z, 0.0f),
                               Vector4f(zone.updateZoneSize.x, zone.updateZoneSize.y, zone.updateZoneSize.z,
                                        zone.rotation),
                               id, zone.passIndex, zone.needSwap);
            if (m_WrapUpdateZones)
                AppendWrappedZones(zone, id);
        }
    }
    else if (m_CurrentUpdateZoneSpace == kCustomRenderTexturePixelSpace)
    {
        const RenderTextureDesc& desc = GetDescriptor();
        const float width = static_cast<float>(desc.width);
        const float height = static_cast<float>(desc.height);
        const float depth = static_cast<float>(desc.volumeDepth);
        AppendZoneToArrays(Vector4f(width / 2.0f, height / 2.0f, depth / 2.0f, 0.0f),
                           Vector4f(width, height, depth, 0.0f), 0, -1, false);
    }
    else
        AppendZoneToArrays(Vector4f(0.5f, 0.5f, 0.5f, 0.0f), Vector4f(1.0f, 1.0f, 1.0f, 0.0f), 0, -1, false);
    m_ZonesDirty = false;
}

void CustomRenderTexture::AppendZoneToArrays(const Vector4f& center, const Vector4f& sizeAndRotation,
                                             std::int32_t primitiveID, std::int32_t pass, bool needSwap)
{
    m_ZoneCenters.push_back(center);
    m_ZoneSizesAndRotations.push_back(sizeAndRotation);
    m_ZonePrimitiveIDs.push_back(primitiveID);
    if (!m_ZoneBatches.empty())
    {
        ZoneBatch& last = m_ZoneBatches.back();
        const bool samePass =
            pass == last.pass || (IsDefaultPass(pass, m_ShaderPass) && IsDefaultPass(last.pass, m_ShaderPass));
        if (last.count != kMaxZonesPerBatch && !needSwap && samePass)
        {
            ++last.count;
            return;
        }
    }
    m_ZoneBatches.push_back(ZoneBatch{pass, 1, needSwap});
}

void CustomRenderTexture::AppendWrappedZones(const UpdateZoneInfo& zone, std::int32_t primitiveID)
{
    // The edge tests compare in normalized units; the copies move by one period of the space the
    // zones are stored in (1, or the width and height in texels).
    float periodX = 1.0f;
    float periodY = 1.0f;
    if (m_CurrentUpdateZoneSpace == kCustomRenderTexturePixelSpace)
    {
        periodX = static_cast<float>(GetDescriptor().width);
        periodY = static_cast<float>(GetDescriptor().height);
        if (periodX <= 0.0f || periodY <= 0.0f)
            return;
    }
    const float x = zone.updateZoneCenter.x / periodX;
    const float y = zone.updateZoneCenter.y / periodY;
    const float halfX = zone.updateZoneSize.x / periodX / 2.0f;
    const float halfY = zone.updateZoneSize.y / periodY / 2.0f;
    const float radius = std::sqrt(halfX * halfX + halfY * halfY);
    const bool xHigh = x + radius > 1.0f;
    const bool xLow = x - radius < 0.0f;
    const bool yHigh = y + radius > 1.0f;
    const bool yLow = y - radius < 0.0f;

    const Vector4f sizeAndRotation(zone.updateZoneSize.x, zone.updateZoneSize.y, zone.updateZoneSize.z,
                                   zone.rotation);
    const auto append = [&](float shiftX, float shiftY) {
        AppendZoneToArrays(Vector4f(zone.updateZoneCenter.x + shiftX * periodX,
                                    zone.updateZoneCenter.y + shiftY * periodY, zone.updateZoneCenter.z, 0.0f),
                           sizeAndRotation, primitiveID, zone.passIndex, zone.needSwap);
    };
    if (xHigh)
        append(-1.0f, 0.0f);
    if (xLow)
        append(1.0f, 0.0f);
    if (yHigh)
        append(0.0f, -1.0f);
    if (yLow)
        append(0.0f, 1.0f);
    if (xHigh && yHigh)
        append(-1.0f, -1.0f);
    if (xHigh && yLow)
        append(-1.0f, 1.0f);
    if (xLow && yHigh)
        append(1.0f, -1.0f);
    if (xLow && yLow)
        append(1.0f, 1.0f);
}

void CustomRenderTexture::ConvertZonesToSpace()
{
    const RenderTextureDesc& desc = GetDescriptor();
    const Vector3f scale(static_cast<float>(desc.width), static_cast<float>(desc.height),
                         static_cast<float>(desc.volumeDepth));
    const bool toPixels = m_UpdateZoneSpace == kCustomRenderTexturePixelSpace;
    for (UpdateZoneInfo& zone : m_UpdateZones)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (toPixels)
            {
                zone.updateZoneCenter[axis] *= scale[axis];
                zone.updateZoneSize[axis] *= scale[axis];
            }
            else
            {
                zone.updateZoneCenter[axis] /= scale[axis];
                zone.updateZoneSize[axis] /= scale[axis];
            }
        }
    }
}
