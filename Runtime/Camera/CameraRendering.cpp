// The per-frame render of a camera: its scene cull, then its render messages around setting up its
// target, matrices and viewport and clearing its rectangle, then the behaviours' render-object
// callbacks. The visible renderers are drawn by the rendering paths, which this library does not
// hold yet, so a camera's frame is its cull, set-up and clear.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraMessages.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void SendRenderMessage(Camera& camera, const MessageIdentifier& message)
{
    MessageData data{nullptr, 0, nullptr};
    camera.SendMessageAny(message, data);
}

void WarnAboutCamera(const char* message, const Camera& camera)
{
    ReportLogMessage(message, 0, __FILE__, __LINE__, kLogModeWarning, camera.GetInstanceID(), 0, 0);
}
} // namespace

void Camera::Render(ShaderPassContext& context, int renderFlags)
{
    if (!IsViewportRectValid())
        return;
    if (m_IsRendering)
    {
        WarnAboutCamera("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                        "(Camera.CopyFrom) if you wish to do this.",
                        *this);
        return;
    }
    const CameraFrameCull frameCull(*this, (renderFlags & kCameraRenderManual) != 0 ? kCameraCullStandalone : 0);
    if (!frameCull.IsValid())
        return;
    if (GfxDevice* device = GetCurrentGfxDevice(); device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;
    SendRenderMessage(*this, kOnPreRender);
    if (!IsViewportRectValid())
    {
        WarnAboutCamera("After executing OnPreRender callback Camera is no longer valid to render.", *this);
        m_IsRendering = false;
        return;
    }
    RenderTexture* const destination = GetTargetTexture();
    RenderTexture* const intermediate = TakeFinalFilterIntermediate();
    m_CurrentTargetTexture = intermediate != nullptr ? intermediate : destination;
    SetupRender(context, renderFlags);
    Clear(false);
    SendRenderMessage(*this, kOnPostRender);
    // A camera that a script of its own render disabled stops after its scene.
    if ((renderFlags & kCameraRenderManual) != 0 || GetEnabled())
    {
        if (RenderManager* manager = GetRenderManager())
            manager->InvokeOnRenderObjectCallbacks();
        if (intermediate != nullptr)
        {
            ImageFilters::DoRender(intermediate, destination, m_ImageFilters.GetFinalFilters());
            m_CurrentTargetTexture = destination;
            SetupRender(context, kCameraRenderActivateTarget);
        }
    }
    if (intermediate != nullptr)
        ReleaseTempRenderTexture(intermediate);
    m_CurrentTargetTexture = destination;
    m_IsRendering = false;
}

RenderTexture* Camera::TakeFinalFilterIntermediate() const
{
    if (m_ImageFilters.GetFinalFilters().empty())
        return nullptr;
    const RectInt rect = GetPixelRectInt();
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    // The scene drawn there keeps a depth buffer like the back buffer's.
    RenderTexture* texture = GetTempRenderTextureWithParams(rect.width, rect.height, kRTDepth24Stencil,
                                                            kRTColorARGB32, 0, 0, 1, 0);
    return RenderTexture::EnsureCreated(texture);
}
