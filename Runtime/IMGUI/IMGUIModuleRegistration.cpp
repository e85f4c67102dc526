#include "Runtime/IMGUI/IMGUIModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModuleInterface.h"

namespace
{
void RegisterIMGUIInternalCalls()
{
    // The natives of GUIStyle and GUIStyleState are bound by the script bindings, which lie above
    // the module with the scripting host; those of GUI, Event, GUIUtility and GUIClip come with
    // the module's drawing code.
}

void InitializeIMGUIModule()
{
    CreateModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
    // Its player-loop hooks are written here once the player loop exists.
}

void CleanupIMGUIModule()
{
    ReleaseModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
}

} // namespace

void RegisterIMGUIModule()
{
    RegisterModuleCallbacks(&RegisterIMGUIInternalCalls, &InitializeIMGUIModule, &CleanupIMGUIModule);
}
