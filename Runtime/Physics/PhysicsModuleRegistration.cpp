#include "Runtime/Physics/PhysicsModuleRegistration.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
void RegisterPhysicsInternalCalls()
{
    // Binding the natives of Rigidbody, the joints, Physics, CharacterController and the colliders
    // needs the scripting host, which is not part of the runtime yet.
}

// Modules register while the engine's classes do, so the collider classes join them there; module
// registration without a type registry (tools, tests) has no classes to add.
void RegisterPhysicsClassesOnce(CallbackRegistry&)
{
    if (GetTypeRegistry() != nullptr)
        RegisterPhysicsClasses();
}

void InitializePhysicsModule()
{
    // The published object is the module's own implementation of the interface.
    if (GetPhysicsModuleInterface() == nullptr)
        SetPhysicsModuleInterface(MOXEL_NEW(PhysicsModule, kMemPhysics));
}

void CleanupPhysicsModule()
{
    ReleaseModuleInterface(&GetPhysicsModuleInterface, &SetPhysicsModuleInterface, kMemPhysics);
}

} // namespace

void RegisterPhysicsModule()
{
    RegisterModuleCallbacks(&RegisterPhysicsInternalCalls, &InitializePhysicsModule, &CleanupPhysicsModule);
    RegisterRunOnceCallback(&RegisterPhysicsClassesOnce);
}
