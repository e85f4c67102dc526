#include "Runtime/Physics/PhysicsModuleRegistration.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
void RegisterPhysicsInternalCalls()
{
    // Binding the natives of Rigidbody, the joints, Physics, CharacterController and the colliders
    // needs the scripting host, which is not part of the runtime yet.
}

void InitializePhysicsModule()
{
    CreateModuleInterface(&GetPhysicsModuleInterface, &SetPhysicsModuleInterface, kMemPhysics);
}

void CleanupPhysicsModule()
{
    ReleaseModuleInterface(&GetPhysicsModuleInterface, &SetPhysicsModuleInterface, kMemPhysics);
}

} // namespace

void RegisterPhysicsModule()
{
    RegisterModuleCallbacks(&RegisterPhysicsInternalCalls, &InitializePhysicsModule, &CleanupPhysicsModule);
}
