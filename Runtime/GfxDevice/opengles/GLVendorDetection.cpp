#include "Runtime/GfxDevice/opengles/GLVendorDetection.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

namespace
{
bool Contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

bool IsDesktopLevel(int level)
{
    return level >= kGLContextLevelCore32 && level <= kGLContextLevelCore45;
}

bool IsES3Level(int level)
{
    return level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP;
}
} // namespace

bool IsLowEndES20Renderer(const char* renderer)
{
    static const char* const kLowEnd[] = {
        "Mali-200",      "Mali-300", "Mali-400", "Mali-450",       "Mali-470",     "PowerVR SGX",
        "Adreno (TM) 2", "Tegra 3",  "Tegra 4",  "Vivante GC1000", "VideoCore IV", "Bluestacks",
    };
    for (const char* name : kLowEnd)
    {
        if (Contains(renderer, name))
            return true;
    }
    return false;
}

bool IsEarlyRadeonRenderer(const char* renderer)
{
    return Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") ||
           Contains(renderer, "Radeon HD 4");
}

void DetectGLVendors(GraphicsCaps& caps, int level)
{
    GraphicsCapsGLES& gl = caps.gles;
    const char* renderer = caps.rendererText.c_str();
    gl.glIsPowerVR = Contains(renderer, "PowerVR");
    gl.glIsMali = Contains(renderer, "Mali");
    gl.glIsAdreno = Contains(renderer, "Adreno");
    gl.glIsTegra = Contains(renderer, "Tegra");
    gl.glIsIntel = Contains(renderer, "Intel");
    gl.glIsNvidia = Contains(renderer, "NVIDIA");
    gl.glIsAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gl.glIsVivante = Contains(caps.vendorText.c_str(), "Vivante");
    gl.glIsLowEndES20Gpu = level == kGLContextLevelES20 && IsLowEndES20Renderer(renderer);
    gl.glAdrenoWorkaroundFlag = gl.glIsAdreno;
    gl.glPowerVROrMaliFlag = gl.glIsPowerVR || gl.glIsMali;
    caps.isMobileGpu = gl.glIsPowerVR || gl.glIsAdreno || gl.glIsVivante || gl.glIsMali;
    caps.isPowerVRGpu = gl.glIsPowerVR;
    caps.clearWithQuad = false;
    gl.glHasRenderToMipLevels = true;
}

bool HasAdrenoDepthCubemapQuirk(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level)
{
    return level == kGLContextLevelES20 && gl.glIsAdreno &&
           !layer.HasExtension("GL_OES_depth_texture_cube_map");
}

bool HasDesktopES2CompatQuirk(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level)
{
    return IsDesktopLevel(level) &&
           (!layer.HasExtension("GL_ARB_ES2_compatibility") || gl.glIsIntel || gl.glIsAMD);
}

bool HasUsableES2Compatibility(const CallLayerGLES& layer, const GraphicsCapsGLES& gl, int level,
                               bool clamped)
{
    if (IsGLESContextLevel(level))
        return true;
    if (!IsDesktopLevel(level) || gl.glIsIntel)
        return false;
    if (level >= kGLContextLevelCore41)
        return true;
    return !clamped && layer.HasExtension("GL_ARB_ES2_compatibility");
}

int DefaultGraphicsTier(int level, const char* renderer)
{
    if (IsES3Level(level))
        return 1;
    if (level == kGLContextLevelES20)
        return IsLowEndES20Renderer(renderer) ? 0 : 1;
    return 2;
}

void DetectTimerQueries(const CallLayerGLES& layer, GraphicsCaps& caps, int level)
{
    GraphicsCapsGLES& gl = caps.gles;
    const bool clamped = gl.glForceClamped;
    // These drivers offer the disjoint timer but do not deliver it.
    const bool ignoresDisjoint = gl.glIsNvidia || gl.glIsTegra || gl.glIsAdreno;
    const bool disjoint = !clamped && !ignoresDisjoint && layer.HasExtension("GL_EXT_disjoint_timer_query");
    gl.glHasDisjointTimerQuery = disjoint;
    caps.hasTimerQuery =
        (level >= kGLContextLevelCore33 && level <= kGLContextLevelCore45) ||
        (!clamped && (layer.HasExtension("GL_ARB_timer_query") || layer.HasExtension("GL_NV_timer_query"))) ||
        disjoint;
}
