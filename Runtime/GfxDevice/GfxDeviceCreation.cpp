#include "Runtime/GfxDevice/GfxDeviceCreation.h"

#include <algorithm>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKDetection.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
GfxDeviceGameSettings* s_GameSettings = nullptr;
CreateMasterGLContextFunction s_CreateMasterGLContext = nullptr;

constexpr const char* kRendererNames[kGfxRendererCount] = {
    "OpenGL",
    "Direct3D 9",
    "Direct3D 11",
    "",
    "Null",
    "",
    "",
    "",
    "OpenGL ES 2",
    "",
    "",
    "OpenGL ES 3",
    "PS Vita",
    "PS4",
    "Xbox One",
    "PSM",
    "Metal",
    "OpenGL Core",
    "Direct3D 12",
    "Nintendo 3DS",
    "Wii U",
    "Vulkan",
    "Nintendo Switch (NVN)",
};

// Ids 1, 2, 8, 11, 12, 13, 14, 16, 17, 18, 20, 21 and 22.
constexpr std::uint32_t kThreadableRenderers = 0x777906;
constexpr int kHighestGLCoreLevel = 12;

struct GLCoreOption
{
    const char* name;
    int level;
};

// The first one on the command line wins, in this order.
constexpr GLCoreOption kGLCoreOptions[] = {
    {"force-glcore32", 5}, {"force-glcore33", 6},  {"force-glcore40", 7},  {"force-glcore41", 8},
    {"force-glcore42", 9}, {"force-glcore43", 10}, {"force-glcore44", 11}, {"force-glcore45", 12},
    {"force-glcore", 12},  {"force-opengl", 12},
};

// An option of the command line or of "boot.config" (which holds the command line merged in, once
// the player has read it).
bool HasGfxOption(const char* name)
{
    return HasCommandLineArgument(name) || BootConfig::HasKey(name);
}

// The option's value from the command line, else from "boot.config"; empty when it has none.
core::string GfxOptionValue(const char* name)
{
    if (HasCommandLineArgument(name))
        return GetCommandLineOptionValue(name);
    const char* value = BootConfig::GetValue(name);
    return core::string(value != nullptr ? value : "");
}

void ParseThreadingOption()
{
    if (HasGfxOption("force-gfx-direct"))
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    else if (HasGfxOption("force-gfx-st"))
        SetGfxThreadingMode(kGfxThreadingModeNonThreadedClient);
    else if (HasGfxOption("force-gfx-mt"))
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
}

void ParseGLCoreOption()
{
    for (const GLCoreOption& option : kGLCoreOptions)
    {
        if (!HasGfxOption(option.name))
            continue;
        SetForcedGfxRenderer(kGfxRendererOpenGLCore);
        SetForcedGLContextLevel(option.level);
        return;
    }
}

// "force-gfx-jobs" with "native", "legacy", "off" or any other value.
void ApplyGraphicsJobsOption()
{
    if (s_GameSettings == nullptr || !HasGfxOption("force-gfx-jobs"))
        return;
    const core::string value = GfxOptionValue("force-gfx-jobs");
    if (value == "native")
        s_GameSettings->SetGraphicsJobs(true, 0);
    else if (value == "legacy")
        s_GameSettings->SetGraphicsJobs(true, 1);
    else if (value == "off")
        s_GameSettings->SetGraphicsJobs(false, -1);
    else
        s_GameSettings->SetGraphicsJobs(true, -1);
}

std::uint32_t ThreadingFlags()
{
    return ChooseThreadingFlags(GetGfxThreadingMode(), IsInteractiveSession() && GetProcessorCount() > 1);
}

// A renderer that cannot run behind the threaded client, or that runs graphics jobs itself, is
// made directly.
std::uint32_t FlagsForRenderer(int renderer, std::uint32_t flags)
{
    if (!IsThreadableRenderer(renderer) || (AreGraphicsJobsEnabled() && RendererHasNativeGraphicsJobs(renderer)))
        flags |= kGfxCreateDirect;
    return flags;
}

// The device of the renderer's kind.
GfxDevice* CreateDeviceOfRenderer(int renderer, std::uint32_t)
{
    if (renderer == kGfxRendererNull)
        return CreateNullGfxDevice();
    if (IsOpenGLRenderer(renderer))
        return CreateGfxDeviceGLES(renderer);
    if (renderer == kGfxRendererVulkan)
        return CreateVulkanGfxDevice();
    return nullptr;
}

// The device of the renderer, behind the threaded client unless the flags say direct.
GfxDevice* CreateRealDevice(int renderer, std::uint32_t flags)
{
    return CreateGfxDeviceClient(renderer, flags, &CreateDeviceOfRenderer);
}

bool IsInBuildList(int renderer)
{
    if (s_GameSettings == nullptr || !s_GameSettings->Exist())
        return false;
    const dynamic_array<int> apis = s_GameSettings->GetGraphicsAPIs();
    // Direct3D 12 data also serves Direct3D 11.
    for (int api : apis)
        if (api == renderer || (renderer == 18 && api == 2))
            return true;
    return false;
}

// The null device needs no data of its own; any other forced renderer must be one the game was
// built for, unless "force-gfx-without-build" says to go on anyway.
bool IsForcedRendererAllowed(int renderer)
{
    if (renderer == kGfxRendererNull || IsInBuildList(renderer))
        return true;
    ErrorString(
        FormatString("Forced GfxDevice '%s' was not built from editor, shaders will not be available\n",
                     GetGfxDeviceTypeName(renderer))
            .c_str());
    return HasGfxOption("force-gfx-without-build");
}

GfxDevice* CreateFromBuildList(std::uint32_t flags)
{
    if (s_GameSettings == nullptr || !s_GameSettings->Exist())
        return nullptr;
    for (int renderer : s_GameSettings->GetGraphicsAPIs())
        if (GfxDevice* device = CreateRealDevice(renderer, FlagsForRenderer(renderer, flags)))
            return device;
    return nullptr;
}
} // namespace

void SetGfxDeviceGameSettings(GfxDeviceGameSettings* settings)
{
    s_GameSettings = settings;
}

bool AreGraphicsJobsEnabled()
{
    return s_GameSettings != nullptr && s_GameSettings->GetGraphicsJobs();
}

void SetCreateMasterGLContextFunction(CreateMasterGLContextFunction function)
{
    s_CreateMasterGLContext = function;
}

const char* GetGfxDeviceTypeName(int renderer)
{
    if (renderer < 0 || renderer >= kGfxRendererCount)
        return "Unknown device type";
    return kRendererNames[renderer];
}

std::uint32_t ChooseThreadingFlags(int threadingMode, bool automaticThreading)
{
    const std::uint32_t automaticFlags = automaticThreading ? kGfxCreateThreaded : 0u;
    switch (threadingMode)
    {
    case kGfxThreadingModeThreaded:
        return kGfxCreateThreaded;
    case kGfxThreadingModeNonThreadedClient:
        return 0;
    case kGfxThreadingModeDirect:
        return automaticFlags | kGfxCreateDirect;
    default:
        return automaticFlags;
    }
}

bool IsThreadableRenderer(int renderer)
{
    return renderer >= 0 && renderer < kGfxRendererCount && ((kThreadableRenderers >> renderer) & 1u) != 0;
}

bool RendererHasNativeGraphicsJobs(int renderer)
{
    return renderer == 18 || renderer == kGfxRendererVulkan;
}

void ParseGfxDeviceOptions()
{
    ParseThreadingOption();
    ParseGLCoreOption();
    if (HasGfxOption("force-vulkan"))
        SetForcedGfxRenderer(kGfxRendererVulkan);
}

bool IsRendererSupported(int renderer, int contextLevel, void* window)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLCore:
    {
        const int level = contextLevel != 0 ? contextLevel : kHighestGLCoreLevel;
        if (s_CreateMasterGLContext != nullptr && s_CreateMasterGLContext(window, level))
            return true;
        LogPrintf("Failed to create valid graphics context: please ensure you meet the minimum "
                  "requirements\nE.g. OpenGL core profile 3.2 or later for OpenGL Core renderer\n");
        return false;
    }
    case kGfxRendererVulkan:
        return DetectVulkan() == 2;
    case kGfxRendererNull:
        return true;
    default:
        ErrorString(FormatString("Unknown renderer %d", renderer).c_str());
        return false;
    }
}

GfxDevice* CreateGfxDevice(std::uint32_t flags)
{
    ApplyGraphicsJobsOption();
    const bool jobClient = (flags & kGfxCreateJobClient) != 0;
    if (!jobClient)
        GetGlobalCallbackLists().graphicsDeviceCreated.Invoke();
    flags |= ThreadingFlags();
    // The threaded client makes its graphics-job clients itself (its pool); a job device asked for
    // here is made directly.
    if (jobClient)
        flags |= kGfxCreateDirect;

    // A forced renderer that cannot be made leaves the build's list and OpenGL core to try.
    const int forced = GetForcedGfxRenderer();
    GfxDevice* device = nullptr;
    if (forced >= 0 && forced < kGfxRendererCount)
    {
        LogPrintf("Forcing GfxDevice: %s\n", GetGfxDeviceTypeName(forced));
        if (!IsForcedRendererAllowed(forced))
            return nullptr;
        device = CreateRealDevice(forced, FlagsForRenderer(forced, flags));
    }
    if (device == nullptr)
        device = CreateFromBuildList(flags);
    if (device == nullptr)
        device = CreateRealDevice(kGfxRendererOpenGLCore, flags);
    if (device == nullptr)
        return nullptr;
    if (jobClient)
    {
        GetGraphicsCaps()->PostInitialize();
        return device;
    }
    SetGfxDevice(device);
    CreateRenderSurfaceOwnerMap();
    GetGraphicsCaps()->PostInitialize();
    GetPlayerLoopCallbacks().FinishAsyncGraphicsWork = &FinishAsyncGraphicsWork;
    GetGfxDeviceCreateCallbacks().Invoke();
    return device;
}

void FinishAsyncGraphicsWork()
{
    GfxDevice* device = GetCurrentGfxDevice();
    // A device that finishes its frames on the main thread does this work there.
    if (device == nullptr || device->ShouldFinishFrameOnMainThread())
        return;
    device->SyncAsyncExecuteJobs();
    device->AdvanceDynamicGeometryBufferFrame(AdvanceMainThreadGeometryFrame());
}
