// The sprite masks' part in the renderers' transform updates: the class start-up that registers
// their transform job (and their shared resources and render-node preparation), the job itself,
// and each mask asking for its transform's changes.

#include "Runtime/2D/SpriteMask.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Renderers/RendererTransformChanges.h"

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
    ForEachRendererOfChangedTransforms<SpriteMask>(
        transforms, count, [&](SpriteMask& mask, const Matrix4x4f& world, std::uint32_t type) {
            mask.ApplyTransformUpdate(world, type, data);
        });
}

void SpriteMask::WatchTransform()
{
    WatchRendererTransform(*this);
}
