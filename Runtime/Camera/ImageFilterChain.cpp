// A camera's image-filter lists in component order and the chain that runs one through pooled
// temporary render textures.

#include <algorithm>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

namespace
{
// The position of the behaviour among its game object's components; -1 without game object or
// when it is not among them.
int ComponentPosition(const Behaviour* behaviour)
{
    const GameObject* go = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
    if (go == nullptr)
        return -1;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentPtrAtIndex(i) == behaviour)
            return i;
    }
    return -1;
}

bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    return a.behaviour == b.behaviour && a.function == b.function;
}

int TemporaryColorFormat(bool hdr)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return hdr && device != nullptr ? device->GetDefaultHDRRTFormat() : kRTColorARGB32;
}

// A temporary the size of the current camera's pixel rectangle (the screen's without a camera).
RenderTexture* GetImageEffectTemp(bool hdr)
{
    RenderTextureDesc desc;
    const Camera* camera = GetRenderManager() != nullptr ? GetRenderManager()->GetCurrentCamera() : nullptr;
    if (camera != nullptr)
    {
        const RectInt rect = camera->GetPixelRectInt();
        desc.width = rect.width;
        desc.height = rect.height;
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        desc.width = screen->GetWidth();
        desc.height = screen->GetHeight();
    }
    desc.depthFormat = 0;
    desc.antiAliasing = 1;
    desc.colorFormat = TemporaryColorFormat(hdr);
    desc.flags = kRTFlagVerticalFlip | kRTFlagSRGB;
    return GetTempRenderTexture(desc);
}

RenderTexture* GetImageEffectTempLike(const RenderTexture& like, bool hdr)
{
    RenderTextureDesc desc = like.GetDescriptor();
    desc.depthFormat = 0;
    desc.antiAliasing = 1;
    desc.colorFormat = TemporaryColorFormat(hdr);
    return GetTempRenderTexture(desc);
}

RenderTexture* TakeTemporaryFor(RenderTexture* current, bool hdr)
{
    return current != nullptr ? GetImageEffectTempLike(*current, hdr) : GetImageEffectTemp(hdr);
}

// The old contents of a target a filter overwrites are not needed (the back buffer keeps its own).
void PrepareForWriting(RenderTexture* texture)
{
    if (texture != nullptr)
        RenderTexture::DiscardContents(texture, true, true);
}

// A multisampled destination resolves when copied into (4) and not before its last filter (0).
void SetMultisampleFlags(RenderTexture* texture, int flags)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (texture == nullptr || device == nullptr || texture->GetDescriptor().antiAliasing <= 1)
        return;
    device->SetSurfaceMSAAFlags(texture->GetColorSurfaceHandle().object, flags);
    device->SetSurfaceMSAAFlags(texture->GetDepthSurfaceHandle().object, flags);
}

void CopyForFilters(RenderTexture* source, RenderTexture* destination)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        ImageFilters::BlitDefault(*context, source, destination);
}

void GiveBackUnlessSource(RenderTexture* texture, RenderTexture* source)
{
    if (texture != source)
        ReleaseTempRenderTexture(texture);
}
} // namespace

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaqueFilters : m_FinalFilters;
    const int position = ComponentPosition(filter.behaviour);
    // From the back: after the last entry that is not later on the game object; entries whose
    // place cannot be told keep the new one behind them.
    std::size_t insertAt = list.size();
    for (; insertAt > 0; --insertAt)
    {
        const int other = ComponentPosition(list[insertAt - 1].behaviour);
        if (other < 0 || position >= other)
            break;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertAt), filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (dynamic_array<ImageFilter>* list : {&m_AfterOpaqueFilters, &m_FinalFilters})
    {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&filter](const ImageFilter& entry) { return SameFilter(entry, filter); }),
                    list->end());
    }
}

void ImageFilters::DoRender(RenderTexture* source, RenderTexture* destination, dynamic_array<ImageFilter> filters)
{
    if (filters.empty())
    {
        if (source != destination)
        {
            SetMultisampleFlags(destination, 4);
            PrepareForWriting(destination);
            CopyForFilters(source, destination);
        }
        return;
    }
    bool hdr = source != nullptr && IsHighRangeRTFormat(source->GetDescriptor().colorFormat);
    RenderTexture* current = source;
    for (std::size_t i = 0; i + 1 < filters.size(); ++i)
    {
        if (filters[i].transformsToLDR)
            hdr = false;
        RenderTexture* next = RenderTexture::EnsureCreated(TakeTemporaryFor(current, hdr));
        PrepareForWriting(next);
        filters[i].function(filters[i].behaviour, current, next);
        GiveBackUnlessSource(current, source);
        current = next;
    }
    // The last filter must not read what it writes: an in-place chain reads a copy.
    if (current == destination)
    {
        RenderTexture* copy = RenderTexture::EnsureCreated(TakeTemporaryFor(current, hdr));
        SetMultisampleFlags(destination, 4);
        PrepareForWriting(copy);
        CopyForFilters(current, copy);
        GiveBackUnlessSource(current, source);
        current = copy;
    }
    SetMultisampleFlags(destination, 0);
    PrepareForWriting(destination);
    RenderTexture::EnsureCreated(destination);
    filters.back().function(filters.back().behaviour, current, destination);
    GiveBackUnlessSource(current, source);
}
