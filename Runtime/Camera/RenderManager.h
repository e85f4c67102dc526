#pragma once
// RenderManager: the one registry of the cameras that take part in the frame and the driver of
// their per-frame rendering. Every running camera is in one of two lists, each in ascending depth
// (a camera joins after every camera of equal depth): the off-screen cameras (with a target
// texture), rendered once per frame, and the on-screen ones, rendered per display. The lists hold
// instance IDs; an ID that no longer resolves is skipped. While a pass walks the lists, additions
// and removals are queued and applied at its end, removals first, so that callbacks of a camera
// may enable or disable cameras. It lives from the graphics settings class's initialisation to its
// clean-up. Main thread only.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Behaviour;
class Camera;

class RenderManager
{
public:
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // The queued removals, then the queued additions (IDs that no longer resolve are dropped).
    void ApplyPendingCameraChanges();

    // Every enabled off-screen camera, in list order.
    void RenderOffscreenCameras();
    // Every enabled on-screen camera whose target display is display, while that display is
    // active.
    void RenderCameras(int display);

    // The camera being rendered, or rendered last (null for none or one that is gone).
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    // True when a listed camera is enabled and asks for motion vectors.
    bool AnyCameraUsesMotionVectors() const;
    // Every on-screen, then every off-screen camera shifts its view-projection history.
    void StorePreviousViewProjections();

    // Every on-screen camera recomputes an implicit aspect; run whenever the screen changes size.
    // Empties each camera's intermediate renderers (off-screen cameras first): what scripts queued
    // for a camera that will not render this frame, as in batch mode, goes now.
    void ClearCameraIntermediateRenderers();
    void UpdateImplicitAspects();
    bool HasEnabledCameraOnDisplay(int display) const;

    // Behaviours whose script has "OnRenderObject" link their node at the front (unlinking it from
    // wherever it was); a behaviour leaves by unlinking it.
    void AddRenderObjectCallback(BehaviourListNode& node) { m_RenderObjectCallbacks.PushFront(node); }
    // Once per rendered camera, after its scene: every listed behaviour's CallOnRenderObject in
    // the order they were linked. A behaviour linked during the walk is called from the next walk
    // on; one that unlinks during it is not called after.
    void InvokeOnRenderObjectCallbacks();

    const dynamic_array<InstanceID>& GetOnscreenCameras() const { return m_Cameras; }
    const dynamic_array<InstanceID>& GetOffscreenCameras() const { return m_OffscreenCameras; }

private:
    // Shared by both passes: the display test only for on-screen cameras.
    void RenderCameraList(dynamic_array<InstanceID>& cameras, bool onscreen, int display);

    InstanceID m_CurrentCamera = 0;
    dynamic_array<InstanceID> m_Cameras= dynamic_array<InstanceID>(kMemRenderer);
    dynamic_array<InstanceID> m_OffscreenCameras= dynamic_array<InstanceID>(kMemRenderer);
    dynamic_array<InstanceID> m_CamerasToAdd= dynamic_array<InstanceID>(kMemRenderer);
    dynamic_array<InstanceID> m_CamerasToRemove= dynamic_array<InstanceID>(kMemRenderer);
    bool m_InsideRenderLoop = false;
    List<Behaviour> m_RenderObjectCallbacks;
};

// The single instance: null before CreateRenderManager and after DestroyRenderManager. While it
// exists it follows the screen's resolution changes (the core's callback list).
RenderManager* GetRenderManager();
void CreateRenderManager();
void DestroyRenderManager();
