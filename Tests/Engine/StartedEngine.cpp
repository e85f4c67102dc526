#include "Tests/Engine/StartedEngine.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"

bool StartEngine(const char* dataFolder)
{
    StartRuntimeServices();
    const core::string folder(dataFolder);
    if (!InitializeEngineForDataFolder(folder, folder))
        return false;
    // The tests draw nothing: the null device serves them.
    SetForcedGfxRenderer(kGfxRendererNull);
    return InitializeEngineGraphics(true);
}

void StopEngine()
{
    CleanupEngine();
    ShutdownEngineServices();
    StopRuntimeServices();
}
