#pragma once
// The results of culling for one camera as the scripted render loop reads them: the lights that
// reach the view, each with its entry of shadow-caster data, and the camera's record for shadow
// culling. The shadow calls build a light's shadow-map matrices from these results; they read
// the lights' settings blocks of the lighting library, which builds them (Tools/Layers.txt), so
// this header only names the block.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct SharedLightData;
struct ShadowSplitData;

// A light that reaches the camera's view.
struct ActiveLight
{
    const SharedLightData* light = nullptr;
    // The light's rectangle on the screen: x, y, width, height.
    float screenRect[4] = {0, 0, 0, 0};
    bool intersectsNear = false;
    bool intersectsFar = false;
    // Index into the cull's shadow-culling entries; -1 when the light casts no shadows.
    std::int32_t shadowCullingIndex = -1;
    // 1 for a light kept although it is off screen.
    std::uint8_t offscreen = 0;
};

// The shadow casters of one light: the world-space box holding them, at +infinity (minimum) and
// -infinity (maximum) until a caster is found.
struct ShadowCasterCullingEntry
{
    Vector3f casterBoundsMin;
    Vector3f casterBoundsMax;

    ShadowCasterCullingEntry();
    bool HasCasters() const;
};

// The camera's part in shadow culling.
struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    // Inverse of the camera's world-to-clip matrix.
    Matrix4x4f clipToWorld;
    Matrix4x4f shadowProjection;
    bool orthographic = false;
    float shadowDistance = 0.0f;
    // Near and far distances of the shadow projection.
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float cameraNear = 0.0f;
    float fieldOfView = 60.0f;

    ShadowCullData();
};

class CullResults
{
public:
    explicit CullResults(MemLabelIdentifier label = kMemCulling);

    dynamic_array<ActiveLight> activeLights;
    std::int32_t visibleLightCount = 0;
    dynamic_array<ShadowCasterCullingEntry> shadowCullingEntries;
    ShadowCullData shadowCullData;

    // The matrices and culling primitives of one shadow map: a cascade split of a directional
    // light, a spot light, or one cube face of a point light. False, with identity matrices, no
    // planes and an empty sphere, when the light index is outside the active lights, the light
    // has no shadow data or is of another type, or an argument is out of range.
    bool ComputeDirectionalShadowMatricesAndCullingPrimitives(int activeLightIndex, int splitIndex, int splitCount,
                                                              const Vector3f& splitRatio, int shadowResolution,
                                                              float shadowNearPlaneOffset, Matrix4x4f& view,
                                                              Matrix4x4f& proj, ShadowSplitData& split) const;
    bool ComputeSpotShadowMatricesAndCullingPrimitives(int activeLightIndex, Matrix4x4f& view, Matrix4x4f& proj,
                                                       ShadowSplitData& split) const;
    bool ComputePointShadowMatricesAndCullingPrimitives(int activeLightIndex, int cubemapFace, float fovBias,
                                                        Matrix4x4f& view, Matrix4x4f& proj,
                                                        ShadowSplitData& split) const;

private:
    // The light at the index with its shadow entry, when it serves a call for lights of the type.
    const SharedLightData* FindShadowLight(int activeLightIndex, int type,
                                           const ShadowCasterCullingEntry** entry) const;
};
