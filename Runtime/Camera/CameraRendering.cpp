// The per-frame render of a camera: its scene cull, then its render messages around setting up its
// target, matrices and viewport and clearing its rectangle. The visible renderers are drawn by the
// rendering paths, which this library does not hold yet, so a camera's frame is its cull, set-up
// and clear.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraMessages.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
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
    m_CurrentTargetTexture = GetTargetTexture();
    SetupRender(context, renderFlags);
    Clear(false);
    SendRenderMessage(*this, kOnPostRender);
    m_IsRendering = false;
}
