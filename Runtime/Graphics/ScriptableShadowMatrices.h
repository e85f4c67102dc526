#pragma once
// The shadow-map matrices a scripted render pipeline asks for after a cull, and the culling
// primitives that go with them (the calls themselves are methods of CullResults). They read the
// lights' settings blocks, so they build into the lighting library (Tools/Layers.txt).

#include <cstdint>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Math/Vector4.h"

constexpr int kMaxShadowSplitCullingPlanes = 10;

// Shared with scripts byte for byte: the planes that limit shadow-caster culling for one shadow
// map (normal and distance each) and the sphere holding the map's part of the view.
struct ShadowSplitData
{
    std::int32_t cullingPlaneCount;
    Vector4f cullingPlanes[kMaxShadowSplitCullingPlanes];
    Vector4f cullingSphere;
};
static_assert(sizeof(ShadowSplitData) == 180, "scripts read ShadowSplitData with this layout");
