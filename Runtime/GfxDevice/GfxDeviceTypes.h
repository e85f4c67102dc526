#pragma once
// Plain types shared by the graphics device interface, its devices and their callers: the renderer
// kinds, texture identifiers, clear flags, rectangles in pixels, render surfaces and the setup of
// render targets.

#include <cstddef>
#include <cstdint>

// The renderer kind a device reports. The numbers are stored in build settings and passed on the
// command line and to native plugins; they never change.
enum GfxDeviceRenderer : int
{
    kGfxRendererOpenGL = 0,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererVulkan = 21,
    kGfxRendererCount = 23, // ids 0 to 22 have names
};

inline bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// 0 direct (the real device is the main device), 1 threaded with a worker thread, 2 a client
// without a worker thread, 3 automatic (resolved when the device is created).
enum GfxThreadingMode : int
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreadedClient = 2,
    kGfxThreadingModeAutomatic = 3,
};

// Identify a device texture and a compute buffer for the whole process; 0 is none. Both come from
// process-wide counters and are never handed out twice (GfxDevice::CreateTextureID,
// GfxDevice::CreateComputeBufferID).
using TextureID = std::uint32_t;
using ComputeBufferID = std::uint32_t;

// The dimension of a texture as bindings and render surfaces name it.
enum TextureDimension : int
{
    kTexDimUnknown = -1,
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

// One texture bound for a shader stage.
struct TextureBinding
{
    std::int32_t textureUnit;
    std::int32_t samplerIndex;
    TextureID textureID;
};

// One separate sampler state bound for a shader stage.
struct SamplerBinding
{
    std::int32_t bindPoint;
    std::uint32_t samplerState;
};

// How a texture is sampled.
struct GfxTextureSamplingParams
{
    std::int32_t dimension; // TextureDimension
    std::int32_t filter;    // 0 point, 1 bilinear, 2 trilinear
    std::int32_t wrapU;
    std::int32_t wrapV;
    std::int32_t wrapW;
    std::int32_t anisotropy;
    float mipBias;
    bool hasMipMaps = false;
    std::int32_t colorSpace = 0; // 1: the device decodes the texture as sRGB
    std::int32_t usage = 2;      // the texture's sampler usage, handed through
};

// Shader stages, as the per-stage operations of the device number them.
enum ShaderStage : int
{
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
};

enum GfxClearFlags : std::uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

// A rectangle in whole pixels, measured from the bottom-left corner of its target (the origin of
// FlipRectVertically aside).
struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RectInt& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

enum RenderSurfaceFlags : std::uint32_t
{
    // The surface has a mip chain.
    kRenderSurfaceMipMaps = 0x2,
    // Colour is stored as sRGB and converted on reads and writes.
    kRenderSurfaceSRGB = 0x4,
    // A depth surface sampled through a comparison sampler.
    kRenderSurfaceShadowCompare = 0x8,
    // Shaders write the surface as a storage image.
    kRenderSurfaceRandomWrite = 0x10,
    // The device could not create the surface's API object.
    kRenderSurfaceFailed = 0x40,
    // The mip chain is generated after each pass that renders into the surface.
    kRenderSurfaceAutoGenerateMips = 0x80,
    // The surface's contents are neither loaded nor stored.
    kRenderSurfaceMemoryless = 0x2000,
};

enum RenderSurfaceLoadAction : std::uint8_t
{
    kSurfaceLoadActionLoad = 0,
    kSurfaceLoadActionDontCare = 2,
};

enum RenderSurfaceStoreAction : std::uint8_t
{
    kSurfaceStoreActionStore = 0,
    kSurfaceStoreActionDiscard = 1,
};

// The part of a render-target surface record that every device shares (32 bytes). A device
// appends its own members; GfxDevice::GetRenderSurfaceSize gives the whole record's size, and
// records are only made by GfxDevice::AllocRenderSurface.
struct RenderSurface
{
    TextureID textureID;      // the render texture owning the surface, 0 for back-buffer surfaces
    std::int32_t width;       // pixels
    std::int32_t height;      // pixels
    std::int32_t depth;       // volume depth or slice count
    std::int32_t samples;     // multisample count, 1 after allocation
    std::uint32_t flags;      // the create flags, plus kRenderSurfaceFailed
    std::int32_t dimension;   // texture dimension, 2 = 2-D
    std::uint8_t loadAction;  // RenderSurfaceLoadAction
    std::uint8_t storeAction; // RenderSurfaceStoreAction
    std::uint8_t colorSurface;
    std::uint8_t backBuffer;
};
static_assert(sizeof(RenderSurface) == 32, "the shared render-surface record is 32 bytes");

// A pointer-sized holder of a surface; null when it holds none.
struct RenderSurfaceHandle
{
    RenderSurface* object = nullptr;

    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurface* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
};

constexpr int kMaxColorRenderTargets = 8;

// What SetRenderTargets binds: up to 8 colour surfaces (the first colorCount count), a depth
// surface and where in the surfaces to draw.
struct RenderTargetSetup
{
    RenderSurface* color[kMaxColorRenderTargets] = {};
    RenderSurface* depth = nullptr;
    int colorCount = 0;
    int mipLevel = 0;
    int cubemapFace = -1; // -1 = none
    int depthSlice = 0;
    std::uint8_t colorLoadAction[kMaxColorRenderTargets] = {};
    std::uint8_t colorStoreAction[kMaxColorRenderTargets] = {};
    std::uint8_t depthLoadAction = 0;
    std::uint8_t depthStoreAction = 0;
    std::uint8_t flags = 0;
};
