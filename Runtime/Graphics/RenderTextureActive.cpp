// The active render targets: render textures or the back buffer packed with their one-shot load and
// store actions into a RenderTargetSetup, the resolve of multisampled textures that stop being
// targets, the viewport and the projection inversion, and the grab of a region of the current
// target.

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RenderTextureCameraHooks s_CameraHooks;

bool UVStartsAtTop()
{
    return !GetGraphicsCaps()->uvOriginAtBottom;
}

RenderTexture* OwnerOf(const RenderSurface* surface)
{
    RenderSurfaceOwnerMap* owners = GetRenderSurfaceOwnerMap();
    return surface != nullptr && owners != nullptr ? owners->Find(RenderSurfaceHandle(const_cast<RenderSurface*>(surface)))
                                                   : nullptr;
}

// Copies the surface's pending actions into the setup's slot and, unless the surface is memoryless,
// resets them: they apply to one binding.
void TakePendingActions(RenderSurface& surface, std::uint8_t& load, std::uint8_t& store, bool dontCare)
{
    load = dontCare ? static_cast<std::uint8_t>(kSurfaceLoadActionDontCare) : surface.loadAction;
    store = surface.storeAction;
    if ((surface.flags & kRenderSurfaceMemoryless) == 0)
        surface.loadAction = surface.storeAction = 0;
}

// The setup of SetActiveSurfaces; false for a count outside 1 to 8 or without a device.
bool BuildSetup(GfxDevice& device, int count, RenderSurface* const* colors, RenderSurface* depth, int mipLevel,
                int cubeFace, int depthSlice, std::uint32_t flags, RenderTargetSetup& setup)
{
    if (count < 1 || count > kMaxColorRenderTargets)
    {
        ErrorString(FormatString("SetRenderTargets: the colour target count %d must lie between 1 and %d", count,
                                 kMaxColorRenderTargets)
                        .c_str());
        return false;
    }
    setup = RenderTargetSetup();
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurface* color = colors != nullptr && colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = color;
        if (color != nullptr)
            TakePendingActions(*color, setup.colorLoadAction[i], setup.colorStoreAction[i],
                               (flags & RenderTexture::kDontCareColor) != 0);
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth != nullptr)
        TakePendingActions(*setup.depth, setup.depthLoadAction, setup.depthStoreAction,
                           (flags & RenderTexture::kDontCareDepth) != 0);
    const RenderSurface* first = setup.color[0];
    int levels = 1;
    if (first != nullptr && first->backBuffer == 0)
        levels = CalculateRenderTextureMipCount(first->width, first->height);
    setup.mipLevel = mipLevel < 0 ? 0 : std::min(mipLevel, levels - 1);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = GetRenderTargetSetupFlags(flags);
    return true;
}

RectInt RoundRect(const Rectf& rect)
{
    RectInt rounded;
    rounded.x = static_cast<int>(std::floor(rect.x + 0.5f));
    rounded.y = static_cast<int>(std::floor(rect.y + 0.5f));
    rounded.width = static_cast<int>(std::floor(rect.x + rect.width + 0.5f)) - rounded.x;
    rounded.height = static_cast<int>(std::floor(rect.y + rect.height + 0.5f)) - rounded.y;
    return rounded;
}

Rectf ViewportFor(const RenderSurface& first, const RenderTexture* firstTexture, int mipLevel)
{
    const float mipWidth = static_cast<float>(std::max(first.width >> mipLevel, 1));
    const float mipHeight = static_cast<float>(std::max(first.height >> mipLevel, 1));
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    const int vrUsage = pool != nullptr ? pool->GetActiveVRUsage() : 0;
    const bool backBuffer = first.backBuffer != 0;
    if (!backBuffer && vrUsage == 0)
        return Rectf{0.0f, 0.0f, mipWidth, mipHeight};
    RenderingCameraRects camera;
    if (s_CameraHooks.getRenderingCamera != nullptr && s_CameraHooks.getRenderingCamera(camera))
    {
        if (vrUsage == 0 || backBuffer)
            return camera.pixelRect;
        Rectf rect = camera.viewportRect;
        if (firstTexture == nullptr || (firstTexture->GetDescriptor().flags & kRTFlagEyeTexture) == 0)
        {
            const float scale =
                s_CameraHooks.getEyeRenderViewportScale != nullptr ? s_CameraHooks.getEyeRenderViewportScale() : 1.0f;
            rect = Rectf{0.0f, 0.0f, scale, scale};
        }
        return Rectf{rect.x * mipWidth, rect.y * mipHeight, rect.width * mipWidth, rect.height * mipHeight};
    }
    if (vrUsage != 0)
    {
        const float width = firstTexture != nullptr ? static_cast<float>(firstTexture->GetDataWidth()) : mipWidth;
        const float height = firstTexture != nullptr ? static_cast<float>(firstTexture->GetDataHeight()) : mipHeight;
        return Rectf{0.0f, 0.0f, width, height};
    }
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return Rectf{0.0f, 0.0f, mipWidth, mipHeight};
    return Rectf{0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())};
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    s_CameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}

std::uint8_t GetRenderTargetSetupFlags(std::uint32_t flags)
{
    return static_cast<std::uint8_t>(((flags & RenderTexture::kDontCareColor) != 0 ? 0x1 : 0) |
                                     ((flags & RenderTexture::kDontCareDepth) != 0 ? 0x2 : 0) |
                                     ((flags & RenderTexture::kResolveRetainedTargets) != 0 ? 0x8 : 0) |
                                     (flags & RenderTexture::kPassedOnFlag) | (flags & RenderTexture::kNoResolve));
}

void ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* const* textures, std::uint32_t flags)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    if ((setup.flags & 0x20) == 0)
    {
        const int activeCount = device->GetActiveRenderTargetCount();
        for (int i = 0; i < activeCount; ++i)
        {
            RenderSurface* active = device->GetActiveRenderColorSurface(i);
            if (active == nullptr)
                active = device->GetActiveRenderDepthSurface();
            if (active == nullptr)
                continue;
            const bool staysBound = std::find(setup.color, setup.color + setup.colorCount, active) !=
                                    setup.color + setup.colorCount;
            if (staysBound && (setup.flags & 0x8) == 0)
                continue;
            RenderTexture* owner = OwnerOf(active);
            if (owner == nullptr)
                continue;
            const RenderTextureDesc& desc = owner->GetDescriptor();
            if (desc.antiAliasing >= 2 && (desc.flags & kRTFlagNoResolveSurface) == 0 &&
                owner->GetResolveSurfaceHandle().IsValid())
                device->ResolveColorSurface(owner->GetColorSurfaceHandle().object, owner->GetResolveSurfaceHandle().object);
        }
    }
    device->SetRenderTargets(setup);

    const RenderSurface* first = setup.color[0];
    const RenderTexture* firstTexture = textures != nullptr ? textures[0] : nullptr;
    if (first != nullptr && (flags & RenderTexture::kKeepViewport) == 0)
        device->SetViewport(RoundRect(ViewportFor(*first, firstTexture, setup.mipLevel)));
    const bool invert = first != nullptr && first->backBuffer == 0 && firstTexture != nullptr &&
                        (firstTexture->GetDescriptor().flags & kRTFlagVerticalFlip) != 0 && UVStartsAtTop();
    device->SetInvertProjectionMatrix(invert);
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurface* const* colors, RenderSurface* depth,
                                      RenderTexture* const* textures, int mipLevel, int cubeFace, int depthSlice,
                                      std::uint32_t flags)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    RenderTargetSetup setup;
    if (device == nullptr || !BuildSetup(*device, count, colors, depth, mipLevel, cubeFace, depthSlice, flags, setup))
        return false;
    ApplyRenderTargetSetup(setup, textures, flags);
    return true;
}

bool SetRenderTargetsWithPendingActions(int count, RenderSurface* const* colors, RenderSurface* depth, int mipLevel,
                                        int cubeFace, int depthSlice, std::uint8_t setupFlags)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    RenderTargetSetup setup;
    if (device == nullptr || !BuildSetup(*device, count, colors, depth, mipLevel, cubeFace, depthSlice, 0, setup))
        return false;
    setup.flags = setupFlags;
    device->SetRenderTargets(setup);
    return true;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, std::uint32_t flags)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return false;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    if (texture != nullptr)
    {
        // A texture that cannot be created binds nothing (its failure was reported): falling back
        // to the back buffer would put off-screen drawing on screen.
        if (!texture->Create())
            return false;
        color = texture->m_ColorSurface.object;
        depth = texture->m_DepthSurface.object;
        if (!texture->GetMipMap())
            mipLevel = 0;
    }
    else
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetActiveSurfaces(1, &color, depth, &texture, mipLevel, cubeFace, depthSlice, flags);
}

RenderTexture* RenderTexture::GetActive(int colorIndex)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return nullptr;
    RenderSurface* surface = device->GetActiveRenderColorSurface(colorIndex);
    if (surface == nullptr)
        surface = device->GetActiveRenderDepthSurface();
    return OwnerOf(surface);
}

void RenderTexture::ClearAll(RenderTexture* texture)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr || texture == nullptr)
        return;
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    RenderSurface* colors[kMaxColorRenderTargets] = {};
    RenderSurface* depth = nullptr;
    const int count = std::clamp(device->GetActiveRenderTargets(colors, &depth), 0, kMaxColorRenderTargets);
    if (texture->m_ColorSurface.IsValid() &&
        std::find(colors, colors + count, texture->m_ColorSurface.object) != colors + count)
    {
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        return;
    }
    RenderTexture* owners[kMaxColorRenderTargets] = {};
    for (int i = 0; i < count; ++i)
        owners[i] = OwnerOf(colors[i]);
    SetActive(texture);
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    if (count >= 1)
        SetActiveSurfaces(count, colors, depth, owners, 0, -1, 0, 0);
}

bool RenderTexture::IsFlipped(const RenderTexture* texture)
{
    return texture != nullptr && (texture->m_Desc.flags & kRTFlagVerticalFlip) != 0 && UVStartsAtTop();
}

void RenderTexture::SetFlippedTexelSize(bool flipped)
{
    if (!UVStartsAtTop())
        return;
    const float height = std::fabs(m_TexelSize.y);
    m_TexelSize.y = flipped ? -height : height;
}

bool RenderTexture::ClampGrabRect(const RenderTexture* texture, int& x, int& y, int& width, int& height)
{
    if (texture == nullptr)
        return false;
    if (x < 0)
        width += x, x = 0;
    if (y < 0)
        height += y, y = 0;
    // Limited to what lies inside the texture and the current target from (x, y) on, so the copy
    // never reaches past either.
    width = std::min(width, texture->m_Desc.width - x);
    height = std::min(height, texture->m_Desc.height - y);
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
    {
        const RenderSurface* target = device->GetActiveRenderColorSurface(0);
        // A back buffer of unknown size (no window yet) limits nothing.
        if (target != nullptr && target->width > 0 && target->height > 0)
        {
            width = std::min(width, target->width - x);
            height = std::min(height, target->height - y);
        }
    }
    return width > 0 && height > 0;
}

void RenderTexture::GrabRegion(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr || color == nullptr)
        return;
    device->GrabIntoRenderTexture(color, depth, x, y, width, height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!Create())
        return;
    RenderSurface* surface = m_Desc.antiAliasing >= 2 ? m_ResolveSurface.object : m_ColorSurface.object;
    if (surface == nullptr || !ClampGrabRect(this, x, y, width, height))
        return;
    GrabRegion(surface, m_DepthSurface.object, x, y, width, height);
}
