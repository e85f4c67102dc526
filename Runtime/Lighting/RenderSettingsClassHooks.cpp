// The class hooks of RenderSettings (ClassID 104): its class initialisation makes the module-wide
// objects of rendering that live as long as the class is registered, and its clean-up destroys
// them. So far that is the custom render texture manager.

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Lighting/RenderSettingsClassHooks.h"

// Programs linking the lighting library keep these hooks (the linker is told to need this).
extern "C" const char MoxelRenderSettingsHooksLinked = 0;

namespace
{
constexpr ClassID kRenderSettingsClassID = 104;

void AttachRenderSettingsHooksEntry(void*)
{
    AttachRenderSettingsClassHooks();
}

void DetachRenderSettingsHooksEntry(void*)
{
    AttachCoreClassHooks(kRenderSettingsClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_RenderSettingsHooksEntry(&AttachRenderSettingsHooksEntry,
                                                               &DetachRenderSettingsHooksEntry);
} // namespace

void InitializeRenderSettingsClass()
{
    CustomRenderTextureManager::StaticInitialize();
}

void CleanupRenderSettingsClass()
{
    CustomRenderTextureManager::StaticDestroy();
}

bool AttachRenderSettingsClassHooks()
{
    return AttachCoreClassHooks(kRenderSettingsClassID, &InitializeRenderSettingsClass, nullptr,
                                &CleanupRenderSettingsClass);
}
