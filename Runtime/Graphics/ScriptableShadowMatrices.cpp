#include "Runtime/Graphics/ScriptableShadowMatrices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Geometry/FrustumCorners.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/CubemapFaces.h"

namespace
{
constexpr int kMaxDirectionalSplits = 4;

// What every refusal leaves: identity matrices, no planes and an empty sphere.
void ResetShadowOutputs(Matrix4x4f& view, Matrix4x4f& proj, ShadowSplitData& split)
{
    view.SetIdentity();
    proj.SetIdentity();
    split.cullingPlaneCount = 0;
    for (Vector4f& plane : split.cullingPlanes)
        plane = Vector4f(0, 0, 0, 0);
    split.cullingSphere = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
}

Vector3f Column(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}

// Near plane of spot and point shadow maps: close to the light for short ranges, never closer
// than the light's own shadow near plane.
float LocalLightShadowNear(const SharedLightData& light)
{
    return std::max(std::min(0.1f, 0.01f * light.range), light.m_Shadows.m_NearPlane);
}

// How far into the shadow distance the shadowed part of the view reaches, as a fraction of the
// projection's depth range. Fills the eight view corners the fraction applies to.
float ShadowedFrustumFraction(const ShadowCullData& camera, Vector3f corners[8])
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(camera.shadowProjection, inverse);
    const float cx = inverse[0] + inverse[4] + inverse[8] + inverse[12];
    const float cy = inverse[1] + inverse[5] + inverse[9] + inverse[13];
    const float cz = inverse[2] + inverse[6] + inverse[10] + inverse[14];
    const float cw = inverse[3] + inverse[7] + inverse[11] + inverse[15];
    float k = 1.0f;
    if (std::fabs(cw) > 1e-7f)
    {
        // The far corner's distance relative to the far plane: the shadow distance is measured
        // along the corner rays, not along the view axis.
        const float d = Magnitude(Vector3f(cx, cy, cz) / cw) / camera.projectionFar;
        const float b = camera.orthographic
                            ? 0.4f
                            : 0.4f * std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f);
        k = (b + std::sqrt(b * b + d * d * (1.0f - 2.0f * b))) / (d * d);
        ExtractFrustumCorners(inverse, corners);
    }
    else
    {
        ExtractFrustumCorners(camera.clipToWorld, corners);
    }
    return (k * camera.shadowDistance - camera.projectionNear) / (camera.projectionFar - camera.projectionNear);
}
} // namespace

const SharedLightData* CullResults::FindShadowLight(int activeLightIndex, int type,
                                                    const ShadowCasterCullingEntry** entry) const
{
    if (activeLightIndex < 0 || static_cast<size_t>(activeLightIndex) >= activeLights.size())
        return nullptr;
    const ActiveLight& active = activeLights[activeLightIndex];
    if (active.shadowCullingIndex < 0 ||
        static_cast<size_t>(active.shadowCullingIndex) >= shadowCullingEntries.size())
        return nullptr;
    if (active.light == nullptr || active.light->type != type)
        return nullptr;
    *entry = &shadowCullingEntries[active.shadowCullingIndex];
    return active.light;
}

bool CullResults::ComputeDirectionalShadowMatricesAndCullingPrimitives(int activeLightIndex, int splitIndex,
                                                                       int splitCount, const Vector3f& splitRatio,
                                                                       int shadowResolution,
                                                                       float shadowNearPlaneOffset,
                                                                       Matrix4x4f& view, Matrix4x4f& proj,
                                                                       ShadowSplitData& split) const
{
    ResetShadowOutputs(view, proj, split);
    const ShadowCasterCullingEntry* entry = nullptr;
    const SharedLightData* light = FindShadowLight(activeLightIndex, kLightDirectional, &entry);
    // The texel size divides by the resolution: below one texel there is no shadow map.
    if (light == nullptr || splitIndex < 0 || splitIndex >= splitCount || splitCount > kMaxDirectionalSplits ||
        shadowResolution < 1)
        return false;

    float fractions[kMaxDirectionalSplits + 1];
    fractions[0] = 0.0f;
    for (int i = 1; i < splitCount; ++i)
        fractions[i] = splitRatio[i - 1];
    fractions[splitCount] = 1.0f;

    if (!entry->HasCasters())
    {
        proj.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        return false;
    }

    const ShadowCullData& camera = shadowCullData;
    Vector3f frustum[8];
    const float t = ShadowedFrustumFraction(camera, frustum);
    if (!(t > 1e-5f))
        return false;
    Vector3f slice[8];
    InterpolateFrustumCorners(frustum, slice, t * fractions[splitIndex], t * fractions[splitIndex + 1]);
    Vector3f sliceCenter;
    float radius = 0.0f;
    CalculateFrustumSliceBoundingSphere(slice, sliceCenter, radius);
    const Vector3f center = camera.cameraToWorld.MultiplyPoint3(sliceCenter);
    split.cullingSphere = Vector4f(center.x, center.y, center.z, radius);

    const Vector3f axisX = Column(light->localToWorld, 0);
    const Vector3f axisY = Column(light->localToWorld, 1);
    const Vector3f axisZ = Column(light->localToWorld, 2);
    const Vector3f casterCenter = (entry->casterBoundsMin + entry->casterBoundsMax) * 0.5f;
    const float casterHalfSize = Magnitude(entry->casterBoundsMax - entry->casterBoundsMin) * 0.5f;
    const Vector3f firstEye = casterCenter - axisZ * (1.2f * casterHalfSize);

    float width = 2.0f * radius;
    float height = 2.0f * radius;
    const float depth = 2.0f * radius;
    if (splitCount > 1)
    {
        // A ten-texel border, so that filtering near the split's edge stays inside the map.
        width += 10.0f * width / shadowResolution;
        height += 10.0f * height / shadowResolution;
    }

    const Vector3f fromEye = center - firstEye;
    const Vector3f onAxes = firstEye + axisX * Dot(fromEye, axisX) + axisY * Dot(fromEye, axisY) +
                            axisZ * Dot(fromEye, axisZ);
    // Snapping the eye to whole texels keeps the map from shimmering as the camera moves.
    const double texelX = width / shadowResolution;
    const double texelY = height / shadowResolution;
    const float snapX = static_cast<float>(std::fmod(static_cast<double>(Dot(axisX, onAxes)), texelX));
    const float snapY = static_cast<float>(std::fmod(static_cast<double>(Dot(axisY, onAxes)), texelY));
    const float halfDepth = depth * 0.5f;
    const Vector3f eye = onAxes - axisX * snapX - axisY * snapY - axisZ * (1.2f * halfDepth);

    proj.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f,
                  0.1f * halfDepth - 10.0f * std::max(0.0f, shadowNearPlaneOffset), 2.3f * halfDepth);
    Matrix4x4f eyeToWorld;
    eyeToWorld.SetPositionAndBasis(eye, axisX, axisY, -axisZ);
    InvertMatrix4x4Full(eyeToWorld, view);
    return true;
}

bool CullResults::ComputeSpotShadowMatricesAndCullingPrimitives(int activeLightIndex, Matrix4x4f& view,
                                                                Matrix4x4f& proj, ShadowSplitData& split) const
{
    ResetShadowOutputs(view, proj, split);
    const ShadowCasterCullingEntry* entry = nullptr;
    const SharedLightData* light = FindShadowLight(activeLightIndex, kLightSpot, &entry);
    if (light == nullptr)
        return false;
    // The light looks along its Z axis; the view looks along -Z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(flip, light->worldToLocal, view);
    proj.SetPerspectiveCotan(light->cotanHalfSpotAngle, LocalLightShadowNear(*light), light->range);
    return true;
}

bool CullResults::ComputePointShadowMatricesAndCullingPrimitives(int activeLightIndex, int cubemapFace,
                                                                 float fovBias, Matrix4x4f& view, Matrix4x4f& proj,
                                                                 ShadowSplitData& split) const
{
    ResetShadowOutputs(view, proj, split);
    const ShadowCasterCullingEntry* entry = nullptr;
    const SharedLightData* light = FindShadowLight(activeLightIndex, kLightPoint, &entry);
    if (light == nullptr || cubemapFace < 0 || cubemapFace >= kCubemapFaceCount)
        return false;
    const Vector3f position = Column(light->localToWorld, 3);
    const Vector3f* rows = kCubemapFaceBasisRows[cubemapFace];
    Matrix4x4f rotation;
    rotation.SetBasisTransposed(rows[0], rows[1], rows[2]);
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    MultiplyMatrices4x4(rotation, translation, view);

    split.cullingPlaneCount = 4;
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& normal = kCubemapFacePlaneNormals[cubemapFace][k];
        split.cullingPlanes[k] = Vector4f(normal.x, normal.y, normal.z, -Dot(normal, position));
    }
    proj.SetPerspective(90.0f + fovBias, 1.0f, LocalLightShadowNear(*light), 1.01f * light->range);
    return true;
}
