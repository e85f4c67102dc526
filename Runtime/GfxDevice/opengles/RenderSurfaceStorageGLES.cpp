#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kDimension3D = 3;
constexpr int kDimensionCube = 4;

GLenum TargetOfDimension(int dimension)
{
    switch (dimension)
    {
    case 3:
        return GL_TEXTURE_3D;
    case 4:
        return GL_TEXTURE_CUBE_MAP;
    case 5:
        return GL_TEXTURE_2D_ARRAY;
    case 6:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    case 7:
        return GL_TEXTURE_BUFFER;
    default:
        return GL_TEXTURE_2D;
    }
}

int MipCount3D(int width, int height, int depth)
{
    int largest = std::max({width, height, depth, 1});
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// Drains GL's error queue; the first error raised, GL_NO_ERROR when none was.
GLenum TakeGLError(CallLayerGLES& api)
{
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < 16; ++i)
    {
        const GLenum error = api.gl.glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (first == GL_NO_ERROR)
            first = error;
    }
    return first;
}

bool PrepareSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, int graphicsFormat)
{
    CallLayerGLES& api = device.GetApi();
    surface->format = static_cast<std::uint32_t>(graphicsFormat);
    surface->refCount = MOXEL_NEW(std::int32_t, kMemGfxDevice, 1);
    int maxSamples = api.GetInteger(GL_MAX_SAMPLES);
    if (maxSamples <= 0)
        maxSamples = 1;
    surface->samples = std::clamp(surface->samples, 1, maxSamples);
    TextureInfoGLES* record = FindTextureRecord(surface->textureID);
    if (surface->textureID != 0 && surface->renderbuffer == 0)
        record = GetSurfaceTextureRecord(device, *surface);
    if (record != nullptr)
        record->format = surface->format;
    if ((surface->flags & kRenderSurfaceFailed) != 0)
        return true;
    return CreateSurfaceStorage(device, surface);
}
} // namespace

TextureInfoGLES* GetSurfaceTextureRecord(GfxDeviceGLES& device, const RenderSurfaceGLES& surface)
{
    if (surface.textureID == 0)
        return nullptr;
    TextureInfoGLES* record = FindOrCreateTextureRecord(surface.textureID);
    if (record != nullptr && record->name == 0)
    {
        record->name = device.GetApi().GenTexture();
        record->target = TargetOfDimension(surface.dimension);
    }
    return record;
}

bool CreateColorSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, int graphicsFormat)
{
    return PrepareSurface(device, surface, graphicsFormat);
}

bool CreateDepthSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, int graphicsFormat)
{
    if (!PrepareSurface(device, surface, graphicsFormat))
        return false;
    TextureInfoGLES* record = FindTextureRecord(surface->textureID);
    if (record != nullptr && record->name != 0 && (surface->flags & kRenderSurfaceShadowCompare) != 0 &&
        surface->samples <= 1)
    {
        CallLayerGLES& api = device.GetApi();
        api.BindTextureOnUnit(0, record->name, record->target);
        api.gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        api.gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

bool CreateSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES* surface)
{
    CallLayerGLES& api = device.GetApi();
    TakeGLError(api); // errors of earlier calls are not this surface's
    TextureInfoGLES* record = FindTextureRecord(surface->textureID);
    if (record != nullptr)
        record->imageFormat =
            api.GetTranslationTables().GetFormatDesc(static_cast<int>(surface->format)).internalFormat;
    if (record != nullptr && record->name != 0)
    {
        const TextureBinding binding{0, 0, surface->textureID};
        device.SetTextures(2, 1, &binding);
        const int depth = surface->dimension == kDimension3D ? surface->depth : 1;
        const int mipCount = (surface->flags & kRenderSurfaceMipMaps) != 0
                                 ? MipCount3D(surface->width, surface->height, depth)
                                 : 1;
        const int layers = surface->dimension == kDimension3D || surface->dimension >= 5 ? surface->depth : 1;
        record->mipCount =
            api.AllocateTextureStorage(record->name, record->target, static_cast<int>(surface->format),
                                       mipCount, surface->width, surface->height, layers);
        record->width = surface->width;
        record->height = surface->height;
        record->depth = surface->dimension == kDimensionCube ? 6 : layers;
        if (surface->dimension == 2)
        {
            api.BindTextureOnUnit(0, record->name, record->target);
            const auto& gl = api.gl;
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
                gl.glTexParameteri(GL_TEXTURE_2D, wrap, GL_CLAMP_TO_EDGE);
            // OpenGL ES has no texture mip bias (its default is 0 there by definition).
            if (api.GetCapabilities().glIsDesktopContext)
                gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 0.0f);
        }
    }
    else
    {
        const GraphicsCaps& caps = api.GetGraphicsCapabilities();
        if (surface->renderbuffer == 0)
            surface->renderbuffer = api.CreateRenderbuffer(
                surface->samples, static_cast<int>(surface->format), surface->width, surface->height);
        // Only a format with stencil gets one: the framebuffer attaches it for no other.
        const bool separateStencil = surface->stencilRenderbuffer == 0 &&
                                     !caps.gles.glHasPackedDepthStencil && caps.gles.glIsNotES20 &&
                                     GraphicsFormatHasStencil(surface->format) &&
                                     surface->format != kGraphicsFormatStencil8;
        if (separateStencil)
            surface->stencilRenderbuffer = api.CreateRenderbuffer(
                surface->samples, static_cast<int>(kGraphicsFormatStencil8), surface->width, surface->height);
    }
    const GLenum error = TakeGLError(api);
    if (error == GL_NO_ERROR)
        return true;
    ErrorString(
        FormatString("OpenGL: the storage of a %dx%d render surface in graphics format %u was refused (%s)",
                     surface->width, surface->height, surface->format, GetGLErrorText(error))
            .c_str());
    return false;
}

void ReleaseSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface)
{
    if (surface == nullptr || surface->refCount == nullptr)
        return;
    const std::int32_t remaining = std::atomic_ref<std::int32_t>(*surface->refCount).fetch_sub(1) - 1;
    if (remaining > 0)
    {
        // Other owners keep the GL objects; only this alias's record goes.
        if (TextureInfoGLES* record = FindTextureRecord(surface->textureID))
        {
            NativeTextureMap::Remove(surface->textureID);
            MOXEL_DELETE(record, kMemGfxDevice);
        }
        surface->refCount = nullptr;
        return;
    }
    MOXEL_DELETE(surface->refCount, kMemGfxDevice);
    surface->refCount = nullptr;
    if (surface->textureID != 0)
        DeleteTextureRecord(device, surface->textureID);
    CallLayerGLES& api = device.GetApi();
    api.DeleteRenderbuffer(surface->renderbuffer);
    api.DeleteRenderbuffer(surface->stencilRenderbuffer);
}

void AliasSurfaceTexture(RenderSurfaceGLES* surface, TextureID source)
{
    if (surface == nullptr || surface->refCount == nullptr)
        return;
    std::atomic_ref<std::int32_t>(*surface->refCount).fetch_add(1);
    if (source == 0 || surface->textureID == 0)
        return;
    const TextureInfoGLES* sourceRecord = FindTextureRecord(source);
    if (sourceRecord == nullptr)
        return;
    TextureInfoGLES* copy = MOXEL_NEW(TextureInfoGLES, kMemGfxDevice, *sourceRecord);
    if (!NativeTextureMap::SetIfAbsent(surface->textureID, copy))
        MOXEL_DELETE(copy, kMemGfxDevice); // the identifier's record stays
}

void DeleteTextureRecord(GfxDeviceGLES& device, TextureID texture)
{
    TextureInfoGLES* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    NativeTextureMap::Remove(texture);
    device.GetApi().DeleteTexture(record->name);
    MOXEL_DELETE(record, kMemGfxDevice);
}
