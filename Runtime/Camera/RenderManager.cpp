#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace
{
RenderManager* s_RenderManager = nullptr;

Camera* ResolveCamera(InstanceID id)
{
    return static_cast<Camera*>(InstanceIDToObjectOfType(id, TypeOf<Camera>()));
}

InstanceID IDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

void EraseAll(dynamic_array<InstanceID>& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The screen changed size: cameras whose aspect follows their pixel rectangle take the new one.
void UpdateAspectsAfterResolutionChange(std::uint32_t, std::uint32_t, bool)
{
    if (s_RenderManager != nullptr)
        s_RenderManager->UpdateImplicitAspects();
}

// Display 0 is always active; without a screen manager it is the only one.
bool IsDisplayActive(int display)
{
    if (display == 0)
        return true;
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && display < screen->GetDisplayCount() && screen->IsDisplayActive(display);
}
} // namespace

void RenderManager::AddCamera(Camera* camera)
{
    const InstanceID id = IDOf(camera);
    if (m_InsideRenderLoop)
    {
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_Cameras, id);
    EraseAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;
    dynamic_array<InstanceID>& target = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Before the first camera that is strictly deeper: equal depths keep the order of addition, and
    // a NaN depth never compares greater.
    auto position = std::find_if(target.begin(), target.end(), [depth](InstanceID other) {
        const Camera* registered = ResolveCamera(other);
        return registered != nullptr && registered->GetDepth() > depth;
    });
    target.insert(position, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const InstanceID id = IDOf(camera);
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRenderLoop)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    EraseAll(m_Cameras, id);
    EraseAll(m_OffscreenCameras, id);
    if (m_CurrentCamera == id && id != 0)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

void RenderManager::ApplyPendingCameraChanges()
{
    m_InsideRenderLoop = false;
    // Each call edits the pending lists, so they are taken out first.
    dynamic_array<InstanceID> removals(kMemTempAlloc);
    removals.swap(m_CamerasToRemove);
    for (InstanceID id : removals)
    {
        // A camera that is gone only leaves its ID behind.
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(camera);
        else
        {
            EraseAll(m_Cameras, id);
            EraseAll(m_OffscreenCameras, id);
        }
    }
    dynamic_array<InstanceID> additions(kMemTempAlloc);
    additions.swap(m_CamerasToAdd);
    for (InstanceID id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
    }
}

void RenderManager::RenderCameraList(dynamic_array<InstanceID>& cameras, bool onscreen, int display)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    m_InsideRenderLoop = true;
    // Indexed: the list does not change during the pass, but its storage is not held across calls.
    for (std::size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(cameras[i]);
        // The enabled state is read here: callbacks of earlier cameras may have changed it.
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        if (onscreen && (camera->GetTargetDisplay() != display || !IsDisplayActive(display)))
            continue;
        m_CurrentCamera = camera->GetInstanceID();
        camera->Render(*context, kCameraRenderActivateTarget);
    }
    ApplyPendingCameraChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_OffscreenCameras, false, 0);
}

void RenderManager::RenderCameras(int display)
{
    RenderCameraList(m_Cameras, true, display);
}

Camera* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCamera != 0 ? ResolveCamera(m_CurrentCamera) : nullptr;
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = IDOf(camera);
}

void RenderManager::UpdateImplicitAspects()
{
    for (InstanceID id : m_Cameras)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateImplicitAspect();
    }
}

bool RenderManager::AnyCameraUsesMotionVectors() const
{
    constexpr int kMotionVectorsFlag = 4;
    const auto usesMotionVectors = [](InstanceID id) {
        const Camera* camera = ResolveCamera(id);
        return camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kMotionVectorsFlag) != 0;
    };
    return std::any_of(m_Cameras.begin(), m_Cameras.end(), usesMotionVectors) ||
           std::any_of(m_OffscreenCameras.begin(), m_OffscreenCameras.end(), usesMotionVectors);
}

void RenderManager::StorePreviousViewProjections()
{
    for (const dynamic_array<InstanceID>* list : {&m_Cameras, &m_OffscreenCameras})
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->ShiftViewProjectionHistory();
        }
}

void RenderManager::ClearCameraIntermediateRenderers()
{
    for (const dynamic_array<InstanceID>* list : {&m_OffscreenCameras, &m_Cameras})
        for (InstanceID id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->ClearIntermediateRenderers();
        }
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_RenderObjectCallbacks.IsEmpty())
        return;
    // The newest node is at the front, so the walk takes the local list from its back; each node
    // goes back to the front before its call, which leaves the order as it was.
    List<Behaviour> pending;
    pending.SpliceBack(m_RenderObjectCallbacks);
    while (BehaviourListNode* node = pending.Last())
    {
        m_RenderObjectCallbacks.PushFront(*node);
        node->GetOwner()->CallOnRenderObject();
    }
}

bool RenderManager::HasEnabledCameraOnDisplay(int display) const
{
    return std::any_of(m_Cameras.begin(), m_Cameras.end(), [display](InstanceID id) {
        const Camera* camera = ResolveCamera(id);
        return camera != nullptr && camera->GetEnabled() && camera->GetTargetDisplay() == display;
    });
}

RenderManager* GetRenderManager()
{
    return s_RenderManager;
}

void CreateRenderManager()
{
    if (s_RenderManager != nullptr)
        return;
    s_RenderManager = MOXEL_NEW(RenderManager, kMemRenderer);
    GetGlobalCallbackLists().screenResolutionChanged.Register(&UpdateAspectsAfterResolutionChange);
}

void DestroyRenderManager()
{
    GetGlobalCallbackLists().screenResolutionChanged.Unregister(&UpdateAspectsAfterResolutionChange);
    MOXEL_DELETE(s_RenderManager, kMemRenderer);
    s_RenderManager = nullptr;
}
