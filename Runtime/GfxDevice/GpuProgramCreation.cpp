#include "Runtime/GfxDevice/GpuProgramCreation.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kProgramTypeVulkan = 25;

std::atomic<GpuProgramFactory> s_GLSLFactory{nullptr};
std::atomic<GpuProgramFactory> s_VulkanFactory{nullptr};

bool IsOpenGLProgramType(int type)
{
    return type >= 2 && type <= 8;
}
bool IsForeignProgramType(int type)
{
    return type == 1 || (type >= 9 && type <= 24);
}

int RendererOf(GfxDevice* device)
{
    return device != nullptr ? device->GetRenderer() : -1;
}

bool IsListedOpenGLProgramType(int type)
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const int count = caps.gles.glGpuProgramTypeCount < 10 ? caps.gles.glGpuProgramTypeCount : 10;
    for (int i = 0; i < count; ++i)
        if (caps.gles.glGpuProgramTypes[i] == type)
            return true;
    return false;
}

bool CanRunOpenGLProgramType(int renderer, int type)
{
    return IsOpenGLRenderer(renderer) && IsListedOpenGLProgramType(type);
}
} // namespace

void SetGLSLGpuProgramFactory(GpuProgramFactory factory)
{
    s_GLSLFactory.store(factory, std::memory_order_release);
}

void SetVulkanGpuProgramFactory(GpuProgramFactory factory)
{
    s_VulkanFactory.store(factory, std::memory_order_release);
}

GpuProgram* CreateDeviceGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output)
{
    const int renderer = RendererOf(GetRealGfxDevice());
    GpuProgramFactory factory = nullptr;
    if (IsOpenGLProgramType(programType))
    {
        if (CanRunOpenGLProgramType(renderer, programType))
            factory = s_GLSLFactory.load(std::memory_order_acquire);
    }
    else if (programType == kProgramTypeVulkan)
    {
        if (renderer == kGfxRendererVulkan)
            factory = s_VulkanFactory.load(std::memory_order_acquire);
    }
    else if (!IsForeignProgramType(programType))
    {
        ReportLogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a "
                         "precompiled shader asset from an old Moxel version.",
                         0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
        return nullptr;
    }
    return factory != nullptr ? factory(programType, source, output) : nullptr;
}

bool ShouldSkipGpuProgramType(int programType)
{
    const int renderer = RendererOf(GetCurrentGfxDevice());
    if (renderer == kGfxRendererNull)
        return false;
    if (IsOpenGLProgramType(programType))
        return !CanRunOpenGLProgramType(renderer, programType);
    if (IsForeignProgramType(programType))
        return true;
    if (programType == kProgramTypeVulkan)
        return renderer != kGfxRendererVulkan;
    return false;
}
