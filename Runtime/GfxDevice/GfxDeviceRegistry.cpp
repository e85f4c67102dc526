#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// Written during start-up, worker start-up and shutdown, read by any thread: each is published
// with release and read with acquire, so a reader that sees a device sees it constructed.
thread_local GfxDevice* t_CurrentDevice = nullptr;
std::atomic<GfxDevice*> s_MainDevice{nullptr};
std::atomic<GfxDevice*> s_RealDevice{nullptr};
std::atomic<ThreadId> s_RenderThread{};
std::atomic<int> s_ThreadingMode{kGfxThreadingModeAutomatic};
std::atomic<int> s_ForcedRenderer{-1};
std::atomic<int> s_ForcedGLContextLevel{0};
} // namespace

GfxDevice* GetCurrentGfxDevice()
{
    return t_CurrentDevice;
}

GfxDevice* GetCurrentThreadGfxDeviceOrNull()
{
    return t_CurrentDevice;
}

GfxDevice* GetCurrentGfxDeviceOrMain()
{
    return t_CurrentDevice != nullptr ? t_CurrentDevice : s_MainDevice.load(std::memory_order_acquire);
}

GfxDevice* GetRealGfxDevice()
{
    GfxDevice* real = s_RealDevice.load(std::memory_order_acquire);
    return real != nullptr ? real : s_MainDevice.load(std::memory_order_acquire);
}

GfxDevice* GetRealGfxDeviceTwin()
{
    return GetRealGfxDevice();
}

bool IsGfxDeviceCreated()
{
    return s_MainDevice.load(std::memory_order_acquire) != nullptr;
}

bool IsRenderThread()
{
    if (s_RealDevice.load(std::memory_order_acquire) == nullptr)
        return true;
    return pthread_equal(s_RenderThread.load(std::memory_order_acquire), GetCurrentThreadIdentity()) != 0;
}

int GetGfxThreadingMode()
{
    return s_ThreadingMode.load(std::memory_order_acquire);
}

void SetGfxThreadingMode(int mode)
{
    s_ThreadingMode.store(mode, std::memory_order_release);
}

void SetGfxDevice(GfxDevice* device)
{
    s_MainDevice.store(device, std::memory_order_release);
    t_CurrentDevice = device;
}

void SetCurrentThreadGfxDevice(GfxDevice* device)
{
    t_CurrentDevice = device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RenderThread.store(GetCurrentThreadIdentity(), std::memory_order_release);
    s_RealDevice.store(device, std::memory_order_release);
}

void SetRealGfxDeviceThread()
{
    s_RenderThread.store(GetCurrentThreadIdentity(), std::memory_order_release);
}

void DestroyRealGfxDevice()
{
    GfxDevice* real = s_RealDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (real == nullptr)
        return;
    if (t_CurrentDevice == real)
        t_CurrentDevice = nullptr;
    MOXEL_DELETE(real, kMemGfxDevice);
}

void DestroyGfxDevice()
{
    if (s_MainDevice.load(std::memory_order_acquire) == nullptr)
        return;
    GetGfxDeviceDestroyCallbacks().Invoke();
    GfxDevice* device = s_MainDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (device != nullptr)
    {
        // The calling thread must not keep reaching the freed device through its current value.
        if (t_CurrentDevice == device)
            t_CurrentDevice = nullptr;
        MOXEL_DELETE(device, kMemGfxDevice);
        GetGraphicsCaps()->ResetStrings();
    }
    DestroyRenderSurfaceOwnerMap();
}

void SyncCurrentDeviceAsyncJobs()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->SyncAsyncExecuteJobs();
}

int GetForcedGfxRenderer()
{
    return s_ForcedRenderer.load(std::memory_order_acquire);
}

void SetForcedGfxRenderer(int renderer)
{
    s_ForcedRenderer.store(renderer, std::memory_order_release);
}

int GetForcedGLContextLevel()
{
    return s_ForcedGLContextLevel.load(std::memory_order_acquire);
}

void SetForcedGLContextLevel(int level)
{
    s_ForcedGLContextLevel.store(level, std::memory_order_release);
}
