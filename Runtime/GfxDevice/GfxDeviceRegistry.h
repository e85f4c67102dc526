#pragma once
// The process-wide registry of graphics devices: the main device the engine created (a threaded
// client when graphics run on a worker thread), the real device behind such a client, the thread
// that drives the real device, the threading mode, and each thread's current device, through which
// nearly all graphics code reaches the GPU. It also keeps what the renderer options asked for, so
// that the window and context code can read it before any device exists.
//
// The main device, real device, render thread and options are written during start-up, worker
// start-up and shutdown only, and read from any thread without locks (atomically: a thread that
// sees a device sees it whole).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// The calling thread's current device; null on a thread that never set one.
GfxDevice* GetCurrentGfxDevice();
// The same value, under the name the threaded client and the Vulkan code use.
GfxDevice* GetCurrentThreadGfxDeviceOrNull();
// The calling thread's device, else the main device.
GfxDevice* GetCurrentGfxDeviceOrMain();
// The device behind the threaded client when there is one, else the main device.
GfxDevice* GetRealGfxDevice();
// The same, under the name the OpenGL device code uses.
GfxDevice* GetRealGfxDeviceTwin();
bool IsGfxDeviceCreated();
// True when no real device is registered, or when the caller is the thread that drives it.
bool IsRenderThread();
int GetGfxThreadingMode();
void SetGfxThreadingMode(int mode);

// The main device becomes device, and so does the calling thread's current device.
void SetGfxDevice(GfxDevice* device);
void SetCurrentThreadGfxDevice(GfxDevice* device);
// Registers the device behind a threaded client; the calling thread becomes the render thread.
void SetRealGfxDevice(GfxDevice* device);
// The calling thread becomes the render thread (thread ownership moved).
void SetRealGfxDeviceThread();
// Destroys the device behind the threaded client (label GfxDevice) when one is registered.
void DestroyRealGfxDevice();
// Runs the device destroy callbacks, then destroys the main device (label GfxDevice), empties the
// capability texts and clears the main device, and the calling thread's current device when it was
// that device, so that nothing on the thread reaches the freed device. Other threads must have let
// go of it before.
void DestroyGfxDevice();
// Waits for the asynchronous render jobs of the calling thread's device (clean-up code).
void SyncCurrentDeviceAsyncJobs();

// What the renderer options asked for: the forced renderer (-1 none; the null device when the
// player runs without graphics) and the OpenGL context level they force (0 none).
int GetForcedGfxRenderer();
void SetForcedGfxRenderer(int renderer);
int GetForcedGLContextLevel();
void SetForcedGLContextLevel(int level);
