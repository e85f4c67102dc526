#pragma once
// Which graphics device the process uses and how it is made. The entry point reads the renderer
// options of the command line (ParseGfxDeviceOptions) before the window exists, tests a renderer
// against the window (IsRendererSupported) for the forced renderer or each of the build's
// graphics interfaces, and the engine's graphics initialisation creates the device
// (CreateGfxDevice), which then becomes the main device and the calling thread's current one. Main
// thread, during start-up.
//
// The game's settings that creation reads (the build's list of graphics interfaces, the graphics
// jobs switch of the player settings) live above the graphics device: the player installs them as a
// GfxDeviceGameSettings source. The platform's window layer installs how it makes the master
// OpenGL context of a window at a context level.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class GfxDevice;

// Creation flags: bit 0 run a graphics worker thread, bit 2 create the real device directly, bit 5
// a device for the pool of graphics-job clients (no start-up hooks, not made the main device).
enum GfxDeviceCreationFlags : std::uint32_t
{
    kGfxCreateThreaded = 1,
    kGfxCreateDirect = 4,
    kGfxCreateJobClient = 0x20,
};

class GfxDeviceGameSettings
{
public:
    virtual ~GfxDeviceGameSettings() = default;
    // Whether the player and build settings are loaded.
    virtual bool Exist() const = 0;
    // The build's renderer ids in the order to try them.
    virtual dynamic_array<int> GetGraphicsAPIs() const = 0;
    virtual bool GetGraphicsJobs() const = 0;
    // Switches graphics jobs and, with a mode of 0 or more, sets the graphics job mode.
    virtual void SetGraphicsJobs(bool enabled, int mode) = 0;
};
// The caller keeps ownership; null removes it (creation then reads no settings).
void SetGfxDeviceGameSettings(GfxDeviceGameSettings* settings);
// The player settings' graphics jobs switch; false while no settings are installed.
bool AreGraphicsJobsEnabled();

// Makes the master OpenGL context for window at the context level (5 to 12); true when the
// platform then holds a valid context.
using CreateMasterGLContextFunction = bool (*)(void* window, int contextLevel);
void SetCreateMasterGLContextFunction(CreateMasterGLContextFunction function);

// "OpenGL Core", "Null", ... for ids 0 to 22 (some ids have an empty name), else
// "Unknown device type".
const char* GetGfxDeviceTypeName(int renderer);
// The creation flags of a threading mode: "force-gfx-mt" (1) a client with a graphics worker
// thread, "force-gfx-st" (2) a client without one, "force-gfx-direct" (0) the device itself, and
// the automatic mode (3, no option) a client that runs the worker when automaticThreading holds
// (the player runs interactively on more than one processor) and none otherwise.
std::uint32_t ChooseThreadingFlags(int threadingMode, bool automaticThreading);
// Renderers that may run behind the threaded client.
bool IsThreadableRenderer(int renderer);
// Renderers whose devices run graphics jobs natively.
bool RendererHasNativeGraphicsJobs(int renderer);

// From the command line and "boot.config" (so after the player has read it): threading
// ("force-gfx-direct", "force-gfx-st", "force-gfx-mt"), then the OpenGL core level
// ("force-glcore32" to "force-glcore45", "force-glcore", "force-opengl": renderer 17 at that
// level), then "force-vulkan" (renderer 21), into the device registry.
void ParseGfxDeviceOptions();

// Whether the renderer can be used with the window: 17 makes the master OpenGL context at the
// level (12 for 0), 21 asks the Vulkan driver, 4 always
// works; other ids are reported.
bool IsRendererSupported(int renderer, int contextLevel, void* window);

// Creates the forced renderer, else the first of the build's list that works, else OpenGL core,
// completes the capabilities, makes it the main device, installs FinishAsyncGraphicsWork as the
// player loop's step of that name and runs the device create callbacks. With kGfxCreateJobClient
// the device is only made and the capabilities completed. Null when none could be made; nothing
// is registered then.
GfxDevice* CreateGfxDevice(std::uint32_t flags);

// The player-loop step after the frame's rendering: unless the calling thread's device finishes
// its frames on the main thread itself, waits for its asynchronous render jobs and starts the next
// frame of its dynamic geometry.
void FinishAsyncGraphicsWork();
