#pragma once
// The swap-chain entry points the screen manager calls while the Vulkan renderer is active: after
// the window is made and whenever its size or mode changes, InitializeOrResetSwapChain rebuilds the
// device's swap chain for the window and the requested size and acquires its first image;
// ResizeSwapChain does the same with the stored configuration at a new size. They act on the
// process's Vulkan device, on the thread that owns it.

#include <cstdint>

struct SDL_Window;

// Logs "InitializeOrResetSwapChain %dx%d samples=%d\n" and rebuilds the swap chain; 1 when it was
// made and an image acquired, 0 otherwise (also without a Vulkan device).
int InitializeOrResetSwapChain(SDL_Window* window, int displayWidth, int displayHeight, int width, int height,
                               int refreshRate, bool fullscreen, bool exclusiveFullscreen, int vsyncCount,
                               int sampleCount = 1);
// Only while the device has a swap chain: the stored configuration at the new size; 0 otherwise.
int ResizeSwapChain(int width, int height);
