#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Platform/Linux/Services/SystemInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/LazyGlobal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Utilities/Word.h"

namespace
{
LazyGlobal<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice);

constexpr int kLinearColorSpace = 1;
// Deferred rendering needs more memory than the smallest machines have; 0 means no figure.
constexpr int kDeferredMinimumMemoryMB = 450;

bool IsFormatInTable(int format)
{
    return format > 0 && format < kGraphicsFormatCount;
}

bool HasSupportBits(int format, std::uint32_t bits)
{
    return IsFormatInTable(format) && (GetGraphicsCaps()->formatSupportBits[format] & bits) != 0;
}

// A fallback chain visits at most every format once before it must repeat one.
int FindFormatWithBits(int format, std::uint32_t bits)
{
    for (int step = 0; step < kGraphicsFormatCount && IsFormatInTable(format); ++step)
    {
        if (HasSupportBits(format, bits))
            return format;
        format = GetGraphicsFormatDesc(format).fallback;
    }
    return 0;
}

bool IsSupported(int format, std::uint32_t bits, int mode)
{
    if (HasSupportBits(format, bits))
        return true;
    return mode == 1 && FindFormatWithBits(format, bits) != 0;
}

std::uint32_t UsageBit(int usage)
{
    return usage >= 0 && usage <= 3 ? kFormatSupportUsage0 << usage : 0u;
}

int CurrentRenderer()
{
    const GfxDevice* device = GetCurrentGfxDeviceOrMain();
    return device != nullptr ? device->GetRenderer() : -1;
}

// "<required> is required. Your GPU (<renderer>) or <drivers> drivers only supports OpenGL <version>".
core::string VersionMessage(const char* required, const char* drivers, const GraphicsCaps& caps)
{
    return FormatString("%s is required. Your GPU (%s) or %s drivers only supports OpenGL %i.%i", required,
                        caps.rendererText.c_str(), drivers, caps.gles.glMajorVersion, caps.gles.glMinorVersion);
}
} // namespace

GraphicsCaps::GraphicsCaps()
{
    renderFormatTable[kRTFormatDefault] = true;
    renderFormatTable[kRTFormatDefaultHDR] = true;
}

bool GraphicsCaps::HasShaderCapabilities(std::uint32_t mask) const
{
    if ((shaderFeatureBits & mask) != mask)
        return false;
    return (mask & kShaderFeatureSparseTextures) == 0 || sparseTexturesAvailable != 0;
}

void GraphicsCaps::PostInitialize()
{
    UpdateDeferredSwitches(GetPhysicalMemoryMB());
    GetGlobalCallbackLists().graphicsCapsInitialized.Invoke();
}

void GraphicsCaps::UpdateDeferredSwitches(int physicalMemoryMB)
{
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kDeferredMinimumMemoryMB;
    const bool deferred =
        (shaderFeatureBits & kShaderFeatureDeferred) != 0 && renderFormatTable[kRTFormatDepth] && enoughMemory;
    deferredLightingAvailable = deferred;
    deferredShadingAvailable = deferred && colorTargetLimit > 3;
}

void GraphicsCaps::ResetStrings()
{
    rendererText.clear();
    vendorText.clear();
    driverVersionText.clear();
    apiVersionText.clear();
    driverDetailsText.clear();
}

GraphicsCaps* GetGraphicsCaps()
{
    return s_GraphicsCaps.Get();
}

void CheckGPUSupport(core::string& message, const GraphicsCaps& caps)
{
    message.clear();
    const int renderer = CurrentRenderer();
    if (!caps.linearRenderingAvailable && GetActiveColorSpace() == kLinearColorSpace &&
        renderer != kGfxRendererNull)
    {
        message = FormatString("Your GPU (%s) or driver doesn't support linear rendering", caps.rendererText.c_str());
        return;
    }
    const int version = caps.gles.glMajorVersion * 10 + caps.gles.glMinorVersion;
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (version < 32)
            message = VersionMessage("OpenGL 3.2", "OpenGL", caps);
        return;
    }
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x)
        return;
    switch (caps.gles.glContextLevel)
    {
    case 1:
        if (version < 20)
            message = VersionMessage("OpenGL ES 2.0", "OpenGL ES", caps);
        break;
    case 2:
        if (version == 0)
            message = FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps.rendererText.c_str());
        else if (version < 30)
            message = VersionMessage("OpenGL ES 3.0", "OpenGL ES", caps);
        break;
    case 3:
    case 4:
        if (version < 31)
            message = VersionMessage("OpenGL ES 3.1", "OpenGL ES", caps);
        break;
    default:
        break;
    }
}

int FindFormatWithFlag2(int format)
{
    return FindFormatWithBits(format, kFormatSupportFlag2);
}

int FindFormatWithFlag4(int format)
{
    return FindFormatWithBits(format, kFormatSupportFlag4);
}

int FindFormatWithUsage(int format, int usage)
{
    const std::uint32_t bit = UsageBit(usage);
    return bit != 0 ? FindFormatWithBits(format, bit) : 0;
}

bool IsFormatFlag2Supported(int format, int mode)
{
    return IsSupported(format, kFormatSupportFlag2, mode);
}

bool IsFormatFlag4Supported(int format, int mode)
{
    return IsSupported(format, kFormatSupportFlag4, mode);
}

bool IsFormatUsageSupported(int format, int usage, int mode)
{
    const std::uint32_t bit = UsageBit(usage);
    return bit != 0 && IsSupported(format, bit, mode);
}
