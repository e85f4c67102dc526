#include "Runtime/Physics2D/Physics2DModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the 2-D physics module publishes; its operations come with the module's own code.
class Physics2DModuleInterface
{
public:
    virtual ~Physics2DModuleInterface() = default;
};

namespace
{
void RegisterPhysics2DInternalCalls()
{
    // Binding the natives of Physics2D, Rigidbody2D, Collider2D, the joints and the effectors needs the
    // scripting host, which is not part of the runtime yet.
}

void InitializePhysics2DModule()
{
    CreateModuleInterface(&GetPhysics2DModuleInterface, &SetPhysics2DModuleInterface, kMemPhysics2D);
}

void CleanupPhysics2DModule()
{
    ReleaseModuleInterface(&GetPhysics2DModuleInterface, &SetPhysics2DModuleInterface, kMemPhysics2D);
}

} // namespace

void RegisterPhysics2DModule()
{
    RegisterModuleCallbacks(&RegisterPhysics2DInternalCalls, &InitializePhysics2DModule,
                            &CleanupPhysics2DModule);
}
