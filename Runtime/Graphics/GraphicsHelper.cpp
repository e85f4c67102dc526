#include "Runtime/Graphics/GraphicsHelper.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
ClearQuadPassApply s_ClearQuadPassApply = nullptr;

// The clear quad lies at z -100 inside the projection's near -1 and far 100.
constexpr float kQuadDepth = -100.0f;
}

void SetClearQuadPassApply(ClearQuadPassApply apply)
{
    s_ClearQuadPassApply = apply;
}

bool GraphicsHelper::NeedsQuadClear()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    if (caps.clearWithQuad)
        return true;
    if (caps.clearsHonourViewport)
        return false;
    const RectInt viewport = device->GetViewport();
    const int mip = std::clamp(device->GetActiveMipLevel(), 0, 31);
    const int width = std::max(device->GetActiveRenderTargetWidth() >> mip, 1);
    const int height = std::max(device->GetActiveRenderTargetHeight() >> mip, 1);
    return viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height;
}

void GraphicsHelper::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, int stencil, ShaderPassContext& context,
                           float depth)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    if (NeedsQuadClear())
        ClearWithQuad(clearFlags, color, stencil, context, depth);
    else
        device->Clear(clearFlags, color, depth, stencil);
}

void GraphicsHelper::ClearWithQuad(std::uint32_t clearFlags, const ColorRGBAf& color, int, ShaderPassContext& context,
                                   float)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    std::uint32_t channels = 0;
    if (device == nullptr || s_ClearQuadPassApply == nullptr)
        return;
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    if (s_ClearQuadPassApply(static_cast<int>(clearFlags & 7), context, channels))
    {
        const bool wireframe = device->GetWireframe();
        device->SetWireframe(false);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        device->ImmediateColor(color.r, color.g, color.b, color.a);
        device->ImmediateVertex(0.0f, 0.0f, kQuadDepth);
        device->ImmediateVertex(0.0f, 1.0f, kQuadDepth);
        device->ImmediateVertex(1.0f, 1.0f, kQuadDepth);
        device->ImmediateVertex(1.0f, 0.0f, kQuadDepth);
        device->ImmediateEnd();
        device->SetWireframe(wireframe);
    }
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
}
