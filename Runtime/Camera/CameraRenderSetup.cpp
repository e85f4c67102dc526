// The parts of a render that belong to the camera itself: binding its target, the viewport, the
// device matrices and the clear of its rectangle.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ScreenSpaceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
constexpr int kLinearColorSpace = 1;

// The colour clear under a skybox is the device's choice; without a skybox material the clear is a
// plain colour clear.
std::uint32_t ClearFlagsFor(std::uint32_t cameraClearFlags, bool colourOnly)
{
    std::uint32_t flags = kGfxClearAll;
    if (cameraClearFlags == kCameraClearDepthOnly)
        flags = kGfxClearDepth | kGfxClearStencil;
    if (colourOnly)
        flags &= kGfxClearColor;
    return flags;
}

ColorRGBAf ClearColorFor(const ColorRGBAf& background)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return background;
    return ColorRGBAf(GammaToLinearSpace(background.r), GammaToLinearSpace(background.g),
                      GammaToLinearSpace(background.b), background.a);
}
} // namespace

bool Camera::ActivateTargetBuffers()
{
    if (m_CurrentTargetTexture != nullptr)
    {
        // The camera sets its own viewport next.
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, -1, 0, RenderTexture::kKeepViewport);
        return false;
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    return true;
}

void Camera::SetActiveTargetAndViewport()
{
    // A texture that has neither surface cannot be bound: the camera draws to the back buffer.
    if (m_CurrentTargetTexture != nullptr && !m_CurrentTargetTexture->IsCreated() &&
        !m_CurrentTargetTexture->Create())
        m_CurrentTargetTexture = nullptr;
    const bool backBuffer = ActivateTargetBuffers();
    const Rectf rect = backBuffer ? GetPixelRect() : GetRenderRectangle();
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->SetViewport(RoundToRectInt(rect));
}

void Camera::SetupRender(ShaderPassContext& context, int renderFlags)
{
    CameraRenderMatrices matrices;
    GetRenderMatrices(matrices);
    SetupRenderWithMatrices(context, matrices, renderFlags);
}

void Camera::SetupRenderWithMatrices(ShaderPassContext&, const CameraRenderMatrices& matrices, int renderFlags)
{
    if ((renderFlags & kCameraRenderActivateTarget) != 0)
        SetActiveTargetAndViewport();
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(matrices.projection);
    device->SetViewMatrix(matrices.view);
}

void Camera::Clear(bool colourOnly)
{
    if (m_ClearFlags == kCameraClearNothing)
        return;
    GfxDevice* device = GetCurrentGfxDevice();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (device == nullptr || context == nullptr)
        return;
    const std::uint32_t flags = ClearFlagsFor(m_ClearFlags, colourOnly);
    // The scissor keeps the clear inside the camera's rectangle of a shared target.
    device->SetScissorRect(RoundToRectInt(GetRenderRectangle()));
    GraphicsHelper::Clear(flags, ClearColorFor(m_BackGroundColor), 0, *context, 1.0f);
    device->DisableScissor();
}
