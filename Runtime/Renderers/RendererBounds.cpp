#include "Runtime/Renderers/RendererBounds.h"

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
constexpr ClassID kSkinnedMeshRendererClassID = 137;

// A NaN extent counts as having bounds.
bool HasExtent(const AABB& box)
{
    return box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f;
}

AABB ZeroBox()
{
    return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
} // namespace

bool TryGetRendererWorldBounds(GameObject& go, AABB& out)
{
    if (Renderer* renderer = go.QueryComponent<Renderer>())
    {
        renderer->GetWorldAABB(out);
        if (HasExtent(out))
            return true;
    }
    out = ZeroBox();
    return false;
}

AABB GetRendererWorldBounds(GameObject& go)
{
    AABB bounds;
    TryGetRendererWorldBounds(go, bounds);
    return bounds;
}

bool GetRendererBoundsInLocalSpace(GameObject& go, AABB& out)
{
    if (Renderer* renderer = go.QueryComponent<Renderer>())
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        if (HasExtent(info.localAABB))
        {
            Matrix4x4f toLocal;
            MultiplyMatrices4x4(renderer->GetWorldToLocalMatrix(), info.worldMatrix, toLocal);
            TransformAABB(info.localAABB, toLocal, out);
            return true;
        }
    }
    out = ZeroBox();
    return false;
}

bool GetRendererWorldCorners(GameObject& go, Vector3f out[8])
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    AABB box;
    if (renderer->IsDerivedFrom(GetCoreClassType(kSkinnedMeshRendererClassID)))
    {
        renderer->GetWorldAABB(box);
        box.GetCorners(out);
    }
    else
    {
        renderer->GetLocalAABB(box);
        box.GetCorners(out);
        const Matrix4x4f toWorld = renderer->GetLocalToWorldMatrix();
        for (int i = 0; i < 8; ++i)
            out[i] = toWorld.MultiplyPoint3(out[i]);
    }
    return HasExtent(box);
}
