#include "Runtime/IMGUI/IMGUIModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the immediate-mode GUI module publishes; its operations come with the module's own code.
class IMGUIModuleInterface
{
public:
    virtual ~IMGUIModuleInterface() = default;
};

namespace
{
void RegisterIMGUIInternalCalls()
{
    // Binding the natives of GUIStyle, GUI, Event, GUIUtility, GUIClip and GUIStyleState needs the
    // scripting host, which is not part of the runtime yet.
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
