#include "Tests/Engine/StartedEngine.h"

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"

bool StartEngine(const char* dataFolder)
{
    StartRuntimeServices();
    const core::string folder(dataFolder);
    if (!PlayerInitEngineNoGraphics(folder, folder))
        return false;
    InitializeEngineGraphics();
    return true;
}

void StopEngine()
{
    CleanupEngine();
    StopRuntimeServices();
}
