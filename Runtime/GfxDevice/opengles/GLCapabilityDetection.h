#pragma once
// The capability pass of the OpenGL device: once per device creation, right after the entry points
// are loaded on the current context, it fills GraphicsCaps and its OpenGL part from the GL version,
// the requested context level, the extensions and the driver's limits, and lowers the level to what
// the driver offers. Runs on the thread that owns the context.

#include <cstdint>

struct CallLayerGLES;
struct GraphicsCaps;
struct GraphicsCapsGLES;

// One row per context level 1 to 12: the GL version and the shader features the level itself has.
struct GLContextLevelInfo
{
    int majorVersion;
    int minorVersion;
    std::uint32_t shaderFeatureMask;
};
// The row of a level 1 to 12; the row of no level (all zero) for any other value.
const GLContextLevelInfo& GetGLContextLevelInfo(int level);

// Shader feature bits the pass adds or clears.
constexpr std::uint32_t kGLFeatureFourRenderTargets = 0x10;
constexpr std::uint32_t kGLFeature2DArrays = 0x400;
constexpr std::uint32_t kGLFeatureInstancing = 0x800;
constexpr std::uint32_t kGLFeatureGeometryShaders = 0x1000;
constexpr std::uint32_t kGLFeatureCubeArrays = 0x2000;
constexpr std::uint32_t kGLFeatureCompute = 0x4000;
constexpr std::uint32_t kGLFeatureRandomWrite = 0x8000;
constexpr std::uint32_t kGLFeatureTessellation = 0x30000;
constexpr std::uint32_t kGLFeatureEightRenderTargets = 0x200000;

// The level the driver's version allows for a request: a desktop request is capped by the desktop
// version (any major other than 3 and 4 by 4.5), an embedded one by the ES version; ES 3.1 with
// the extension pack needs ES 3.2 or GL_ANDROID_extension_pack_es31a, else it is ES 3.1.
int ClampGLContextLevel(int requestedLevel, int majorVersion, int minorVersion, bool hasAndroidExtensionPack);

// Fills caps for the layer's context; level is the requested level on entry and the level in use
// on return (also stored as the capabilities' context level).
void InitGLCapabilities(const CallLayerGLES& layer, GraphicsCaps& caps, int& level);

// Immutable texture storage: core from OpenGL 4.2 and ES 3.0; otherwise, unless clamped, through
// GL_ARB_texture_storage, or GL_EXT_texture_storage where the level is not ES 2.0, or
// GL_APPLE_texture_max_level is there too, or the version string names ES 3 or later.
bool HasTextureStorageSupport(const CallLayerGLES& layer, int versionStringESMajor, int level, bool clamped);
