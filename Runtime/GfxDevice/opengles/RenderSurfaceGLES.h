#pragma once
// RenderSurfaceGLES: the OpenGL device's render-surface record, the shared part followed by the GL
// objects behind it. A surface of a render texture (it has a TextureID) stores its pixels in that
// texture so that shaders can sample it; a surface without one stores them in renderbuffers.
// Copies of a record made to alias the surface under another TextureID share refCount, and the last
// owner released deletes the GL objects.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"

struct RenderSurfaceGLES : RenderSurface
{
    std::int32_t* refCount;     // owners of the GL objects; null until storage was prepared
    GLuint renderbuffer;        // colour or depth renderbuffer of a surface without texture; 0 none
    std::uint32_t format;       // graphics format; 0 not set
    GLuint stencilRenderbuffer; // a separate stencil renderbuffer of a depth surface; 0 none
};
static_assert(sizeof(RenderSurfaceGLES) == 56, "the OpenGL render-surface record is 56 bytes");

// The create flag of stereo render surfaces, beside the shared flags of RenderSurfaceFlags.
enum RenderSurfaceFlagsGLES : std::uint32_t
{
    kRenderSurfaceStereo = 0x400,
};

// The surface has no GL object of its own: its creation failed, or it stands for no attachment.
inline bool IsSurfaceWithoutStorage(const RenderSurface* surface)
{
    return surface == nullptr || (surface->flags & kRenderSurfaceFailed) != 0;
}

// Graphics formats with a depth or a stencil component: the depth formats 83 to 87 (85 and 87
// with stencil) and the stencil-only format 88.
inline bool GraphicsFormatHasDepth(std::uint32_t format)
{
    return format >= 83 && format <= 87;
}
inline bool GraphicsFormatHasStencil(std::uint32_t format)
{
    return format == 85 || format == 87 || format == 88;
}
constexpr std::uint32_t kGraphicsFormatStencil8 = 88;
constexpr std::uint32_t kGraphicsFormatRGBA8 = 8;
