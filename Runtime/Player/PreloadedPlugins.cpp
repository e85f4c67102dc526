#include "Runtime/Player/PreloadedPlugins.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/Player/BuildSettings.h"

void LoadBuildSettingsPlugins()
{
    if (const BuildSettings* settings = GetBuildSettingsPtr())
        LoadPreloadedNativePlugins(settings->preloadedPlugins);
}

namespace
{
// Once for the process, not per build-settings object: a second object must not load them twice.
void RegisterPreloadedPlugins(void*)
{
    GetGlobalCallbackLists().engineInitializedNoGraphics.Register(&LoadBuildSettingsPlugins);
}

void UnregisterPreloadedPlugins(void*)
{
    GetGlobalCallbackLists().engineInitializedNoGraphics.Unregister(&LoadBuildSettingsPlugins);
}

RegisterRuntimeInitializeAndCleanup s_PreloadedPlugins(&RegisterPreloadedPlugins, &UnregisterPreloadedPlugins, 0);
} // namespace
