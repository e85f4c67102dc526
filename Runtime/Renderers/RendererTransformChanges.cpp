#include "Runtime/Renderers/RendererTransformChanges.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Renderers/RendererUpdateManager.h"

ChangedTransform ReadChangedTransform(const TransformAccess& access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    const Transform* transform = hierarchy.transforms[access.index];
    return {transform != nullptr ? transform->GetGameObjectPtr() : nullptr, GetWorldMatrix(hierarchy, access.index),
            hierarchy.GetWorldTransformType(access.index)};
}

void WatchRendererTransform(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const std::int32_t system = GetRendererUpdateManager().GetSystemIndex(renderer.GetRendererType());
    GameObject* go = renderer.GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (dispatch == nullptr || system < 0 || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(access.hierarchy, access.index, system, true);
}
