// The line renderers' part in the renderers' transform updates: the transform job of their type
// and each renderer asking for its transform's changes. Kept apart from the node code: the
// hierarchy's and the render node's transform-type names cannot meet in one file.

#include "Runtime/Renderers/LineRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Renderers/RendererUpdateManager.h"

void LineRenderer::UpdateTransformsJob(const RendererJobData& data, const TransformAccess* transforms,
                                       std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TransformHierarchy& hierarchy = *transforms[i].hierarchy;
        const std::uint32_t index = transforms[i].index;
        const Transform* transform = hierarchy.transforms[index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        LineRenderer* line = go != nullptr ? go->QueryComponent<LineRenderer>() : nullptr;
        if (line == nullptr)
            continue;
        line->ApplyLineTransform(GetWorldMatrix(hierarchy, index), hierarchy.GetWorldTransformType(index), data);
    }
}

void LineRenderer::WatchTransform()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const std::int32_t system = GetRendererUpdateManager().GetSystemIndex(kRendererTypeLine);
    GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (dispatch == nullptr || system < 0 || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(access.hierarchy, access.index, system, true);
}
