#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The vendor text the null device reports.
constexpr const char* kNullDeviceVendor = "Moxel";

// The two back-buffer surfaces every null device reports: 2-D, no size, one sample.
RenderSurface s_BackBufferColor = {0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 1};
RenderSurface s_BackBufferDepth = {0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1};

// The default states of every null device, filled before the entry point runs.
constexpr GfxBlendTargetState kDefaultBlendTarget = {15, 1, 0, 1, 0, 0, 0, 0};
const DeviceBlendState s_DefaultBlendState = {
    {{kDefaultBlendTarget, kDefaultBlendTarget, kDefaultBlendTarget, kDefaultBlendTarget, kDefaultBlendTarget,
      kDefaultBlendTarget, kDefaultBlendTarget, kDefaultBlendTarget},
     0}};
const DeviceDepthState s_DefaultDepthState = {{1, 2}};
const DeviceStencilState s_DefaultStencilState = {{0, 255, 255, {8, 0, 0, 0}, {8, 0, 0, 0}}};
const DeviceRasterState s_DefaultRasterState = {{2, 0, 0.0f}};

void FillNullDeviceCaps(GraphicsCaps& caps)
{
    caps.rendererText = "Null Device";
    caps.vendorText = kNullDeviceVendor;
    caps.driverVersionText = "1.0";
    caps.apiVersionText = "NULL 1.0 [1.0]";
    caps.driverDetailsText = "(null)";
    caps.videoMemoryMegabytes = 128.0f;
    caps.pciDeviceId = 0;
    caps.pciVendorId = 0;
    LogPrintf("NullGfxDevice:\n");
    LogPrintf("    Version:  %s\n", caps.apiVersionText.c_str());
    LogPrintf("    Renderer: %s\n", caps.rendererText.c_str());
    LogPrintf("    Vendor:   %s\n", caps.vendorText.c_str());
    caps.shaderFeatureBits = 0xE3;
    caps.anisotropicFilteringAvailable = false;
    caps.anisotropyLimit = 0;
    caps.textureUnitLimit = 16;
    caps.textureSizeLimit = 4096;
    caps.cubeMapSizeLimit = 512;
    caps.renderTextureSizeLimit = 4096;
    // Every texture format can be sampled; only the plain 32-bit render-texture format is offered.
    for (bool& sampled : caps.sampledFormatTable)
        sampled = true;
    for (bool& renderable : caps.renderFormatTable)
        renderable = false;
    caps.renderFormatTable[kRTFormatARGB32] = true;
    caps.maxVSyncCount = 0;
}
} // namespace

NullGfxDevice::NullGfxDevice() : GfxThreadableDevice(kMemGfxDevice)
{
    InvalidateState();
    ResetFrameStats();
    m_BackBufferColor = &s_BackBufferColor;
    m_BackBufferDepth = &s_BackBufferDepth;
    m_Renderer = kGfxRendererNull;
    m_State.stateChanged = true;
    m_MaxQueuedFrames = -1;
}

NullGfxDevice::~NullGfxDevice()
{
    EndAllGeometryJobs();
    ReleaseDefaultVertexBuffers();
}

const DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState&)
{
    return &s_DefaultBlendState;
}

const DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState&)
{
    return &s_DefaultDepthState;
}

const DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState&)
{
    return &s_DefaultStencilState;
}

const DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState&)
{
    return &s_DefaultRasterState;
}

RenderSurface* NullGfxDevice::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxColorRenderTargets)
        return nullptr;
    return m_ActiveColor[index] != nullptr ? m_ActiveColor[index] : m_BackBufferColor;
}

RenderSurface* NullGfxDevice::GetActiveRenderDepthSurface()
{
    return m_ActiveDepth != nullptr ? m_ActiveDepth : m_BackBufferDepth;
}

void NullGfxDevice::SetInvertCulling(bool invert)
{
    m_State.userBackfaceInversion = invert;
    m_State.stateChanged = true;
}

GpuProgram* NullGfxDevice::CreateGpuProgram(int, const char*, CreateGpuProgramOutput&)
{
    return MOXEL_NEW(GpuProgram, kMemGfxDevice);
}

void NullGfxDevice::DestroySubProgram(ShaderSubProgram* subProgram)
{
    DestroyShaderSubProgram(subProgram, *this);
}

GfxBuffer* NullGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void*, std::uint32_t)
{
    GfxBuffer* buffer = MOXEL_NEW(GfxBuffer, kMemGfxDevice, desc);
    RegisterBuffer(buffer);
    return buffer;
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    MOXEL_DELETE(buffer, kMemGfxDevice);
}

void NullGfxDevice::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateChanged = true;
}

void NullGfxDevice::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateChanged = true;
}

bool NullGfxDevice::CaptureScreenshot(int, int, int width, int height, std::uint8_t* rgba32)
{
    if (rgba32 != nullptr && width > 0 && height > 0)
        std::memset(rgba32, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    return true;
}

void NullGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveColorCount = setup.colorCount;
    m_ActiveDepth = setup.depth;
}

GfxDevice* CreateNullGfxDevice()
{
    FillNullDeviceCaps(*GetGraphicsCaps());
    return MOXEL_NEW(NullGfxDevice, kMemGfxDevice);
}
