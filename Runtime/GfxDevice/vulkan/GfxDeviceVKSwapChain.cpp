#include "Runtime/GfxDevice/vulkan/GfxDeviceVKSwapChain.h"

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/Logging/LogAssert.h"

int InitializeOrResetSwapChain(SDL_Window* window, int displayWidth, int displayHeight, int width, int height,
                               int refreshRate, bool fullscreen, bool exclusiveFullscreen, int vsyncCount,
                               int sampleCount)
{
    LogPrintf("InitializeOrResetSwapChain %dx%d samples=%d\n", width, height, sampleCount);
    GfxDeviceVK* device = GetMainVulkanDevice();
    if (device == nullptr)
        return 0;
    SwapChainConfig config = {};
    config.nativeWindow = window;
    config.windowWidth = displayWidth;
    config.windowHeight = displayHeight;
    config.requestedWidth = width;
    config.requestedHeight = height;
    config.refreshRate = refreshRate;
    config.fullscreen = fullscreen;
    config.exclusiveFullscreen = exclusiveFullscreen;
    config.vsyncCount = vsyncCount;
    config.sampleCount = sampleCount;
    return device->ResetSwapChain(config) ? 1 : 0;
}

int ResizeSwapChain(int width, int height)
{
    GfxDeviceVK* device = GetMainVulkanDevice();
    if (device == nullptr || device->GetSwapChain() == nullptr || !device->GetSwapChain()->IsCreated())
        return 0;
    SwapChainConfig config = device->GetSwapChain()->GetParameters();
    config.requestedWidth = width;
    config.requestedHeight = height;
    return device->ResetSwapChain(config) ? 1 : 0;
}
