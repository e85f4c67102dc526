// The sprite masks' part in the renderers' transform updates: the class start-up that registers
// their transform job (and their shared resources and render-node preparation), the job itself,
// and each mask asking for its transform's changes.

#include "Runtime/2D/SpriteMask.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"

void SpriteMask::InitializeClass()
{
    GetRendererUpdateManager().RegisterRendererType(kRendererTypeSpriteMask, &SpriteMask::UpdateTransformsJob,
                                                    &CreateRendererJobData, &CreateSingleRendererJobData,
                                                    &FreeRendererJobData);
    RegisterResourceCallbacks();
    RegisterRenderNodeCallbacks();
}

void SpriteMask::UpdateTransformsJob(const RendererJobData& data, const TransformAccess* transforms,
                                     std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TransformHierarchy& hierarchy = *transforms[i].hierarchy;
        const std::uint32_t index = transforms[i].index;
        const Transform* transform = hierarchy.transforms[index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        SpriteMask* mask = go != nullptr ? go->QueryComponent<SpriteMask>() : nullptr;
        if (mask == nullptr)
            continue;
        mask->ApplyTransformUpdate(GetWorldMatrix(hierarchy, index), hierarchy.GetWorldTransformType(index), data);
    }
}

void SpriteMask::WatchTransform()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const std::int32_t system = GetRendererUpdateManager().GetSystemIndex(kRendererTypeSpriteMask);
    GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (dispatch == nullptr || system < 0 || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(access.hierarchy, access.index, system, true);
}
