#include "Runtime/Animation/AnimationModuleRegistration.h"

#include "Runtime/Animation/AnimationModuleInterface.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
void OnScriptCacheCreated(MonoScriptCache&)
{
    // The animation events' script methods are looked up here once the script cache exists.
}

void RegisterAnimationInternalCalls()
{
    // Binding the natives of Animator, Animation, AnimationState, AnimationClip, AvatarMask and the
    // animation playables needs the scripting host, which is not part of the runtime yet.
}

void InitializeAnimationModule()
{
    CreateModuleInterface(&GetAnimationModuleInterface, &SetAnimationModuleInterface, kMemAnimation);
    GetGlobalCallbackLists().scriptCacheCreated.Register(&OnScriptCacheCreated);
}

void CleanupAnimationModule()
{
    GetGlobalCallbackLists().scriptCacheCreated.Unregister(&OnScriptCacheCreated);
    ReleaseModuleInterface(&GetAnimationModuleInterface, &SetAnimationModuleInterface, kMemAnimation);
}

} // namespace

void RegisterAnimationModule()
{
    RegisterModuleCallbacks(&RegisterAnimationInternalCalls, &InitializeAnimationModule,
                            &CleanupAnimationModule);
}
