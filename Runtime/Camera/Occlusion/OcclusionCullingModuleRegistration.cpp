#include "Runtime/Camera/Occlusion/OcclusionCullingModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the occlusion culling module publishes; its operations come with the module's own code.
class OcclusionCullingModuleInterface
{
public:
    virtual ~OcclusionCullingModuleInterface() = default;
};

namespace
{
void InitializeOcclusionCullingModule()
{
    CreateModuleInterface(&GetOcclusionCullingModuleInterface, &SetOcclusionCullingModuleInterface,
                          kMemCulling);
}

void CleanupOcclusionCullingModule()
{
    ReleaseModuleInterface(&GetOcclusionCullingModuleInterface, &SetOcclusionCullingModuleInterface,
                           kMemCulling);
}

} // namespace

void RegisterOcclusionCullingModule()
{
    RegisterModuleCallbacks(&NoModuleCallback, &InitializeOcclusionCullingModule,
                            &CleanupOcclusionCullingModule);
}
