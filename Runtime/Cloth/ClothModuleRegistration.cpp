#include "Runtime/Cloth/ClothModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the cloth module publishes; its operations come with the module's own code.
class ClothModuleInterface
{
public:
    virtual ~ClothModuleInterface() = default;
};

namespace
{
void RegisterClothInternalCalls()
{
    // Binding the natives of Cloth needs the scripting host, which is not part of the runtime yet.
}

void InitializeClothModule()
{
    CreateModuleInterface(&GetClothModuleInterface, &SetClothModuleInterface, kMemPhysics);
}

void CleanupClothModule()
{
    ReleaseModuleInterface(&GetClothModuleInterface, &SetClothModuleInterface, kMemPhysics);
}

} // namespace

void RegisterClothModule()
{
    RegisterModuleCallbacks(&RegisterClothInternalCalls, &InitializeClothModule, &CleanupClothModule);
}
