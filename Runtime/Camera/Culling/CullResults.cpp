#include "Runtime/Camera/Culling/CullResults.h"

#include <limits>

ShadowCasterCullingEntry::ShadowCasterCullingEntry()
{
    const float inf = std::numeric_limits<float>::infinity();
    casterBoundsMin = Vector3f(inf, inf, inf);
    casterBoundsMax = Vector3f(-inf, -inf, -inf);
}

bool ShadowCasterCullingEntry::HasCasters() const
{
    const float inf = std::numeric_limits<float>::infinity();
    const bool minUntouched = casterBoundsMin.x == inf && casterBoundsMin.y == inf && casterBoundsMin.z == inf;
    const bool maxUntouched = casterBoundsMax.x == -inf && casterBoundsMax.y == -inf && casterBoundsMax.z == -inf;
    return !minUntouched && !maxUntouched;
}

ShadowCullData::ShadowCullData()
{
    cameraToWorld.SetIdentity();
    clipToWorld.SetIdentity();
    shadowProjection.SetIdentity();
}

CullResults::CullResults(MemLabelIdentifier label) : activeLights(label), shadowCullingEntries(label) {}
