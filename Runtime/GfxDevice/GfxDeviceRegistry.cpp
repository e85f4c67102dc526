#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
thread_local GfxDevice* t_CurrentDevice = nullptr;
GfxDevice* s_MainDevice = nullptr;
GfxDevice* s_RealDevice = nullptr;
ThreadId s_RenderThread = {};
std::atomic<int> s_ThreadingMode{kGfxThreadingModeAutomatic};
int s_ForcedRenderer = -1;
int s_ForcedGLContextLevel = 0;
} // namespace

GfxDevice* GetCurrentGfxDevice()
{
    return t_CurrentDevice;
}

GfxDevice* GetCurrentGfxDeviceOrMain()
{
    return t_CurrentDevice != nullptr ? t_CurrentDevice : s_MainDevice;
}

GfxDevice* GetRealGfxDevice()
{
    return s_RealDevice != nullptr ? s_RealDevice : s_MainDevice;
}

bool IsGfxDeviceCreated()
{
    return s_MainDevice != nullptr;
}

bool IsRenderThread()
{
    return s_RealDevice == nullptr || pthread_equal(s_RenderThread, GetCurrentThreadIdentity()) != 0;
}

int GetGfxThreadingMode()
{
    return s_ThreadingMode.load(std::memory_order_relaxed);
}

void SetGfxThreadingMode(int mode)
{
    s_ThreadingMode.store(mode, std::memory_order_relaxed);
}

void SetGfxDevice(GfxDevice* device)
{
    s_MainDevice = device;
    t_CurrentDevice = device;
}

void SetCurrentThreadGfxDevice(GfxDevice* device)
{
    t_CurrentDevice = device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
    s_RenderThread = GetCurrentThreadIdentity();
}

void SetRealGfxDeviceThread()
{
    s_RenderThread = GetCurrentThreadIdentity();
}

void DestroyGfxDevice()
{
    if (s_MainDevice == nullptr)
        return;
    MOXEL_DELETE(s_MainDevice, kMemGfxDevice);
    s_MainDevice = nullptr;
    GetGraphicsCaps()->ResetStrings();
}

int GetForcedGfxRenderer()
{
    return s_ForcedRenderer;
}

void SetForcedGfxRenderer(int renderer)
{
    s_ForcedRenderer = renderer;
}

int GetForcedGLContextLevel()
{
    return s_ForcedGLContextLevel;
}

void SetForcedGLContextLevel(int level)
{
    s_ForcedGLContextLevel = level;
}
