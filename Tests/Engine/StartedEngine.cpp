#include "Tests/Engine/StartedEngine.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"

namespace
{
bool s_Started = false;
bool s_StartWorked = false;

class StartedEngineEnvironment final : public testing::Environment
{
public:
    void TearDown() override
    {
        if (!s_Started)
            return;
        CleanupEngine();
        ShutdownEngineServices();
        StopRuntimeServices();
        s_Started = false;
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new StartedEngineEnvironment);
} // namespace

bool StartEngine(const char* dataFolder)
{
    if (s_Started)
        return s_StartWorked;
    s_Started = true;
    StartRuntimeServices();
    const core::string folder(dataFolder);
    if (!InitializeEngineForDataFolder(folder, folder))
        return false;
    // The tests draw nothing: the null device serves them.
    SetForcedGfxRenderer(kGfxRendererNull);
    s_StartWorked = InitializeEngineGraphics(true);
    return s_StartWorked;
}
