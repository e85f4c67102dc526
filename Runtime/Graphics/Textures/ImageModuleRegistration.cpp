#include "Runtime/Graphics/Textures/ImageModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the screen capture module publishes; its operations come with the module's own code.
class ScreenCaptureModuleInterface
{
public:
    virtual ~ScreenCaptureModuleInterface() = default;
};

namespace
{
void RegisterImageConversionInternalCalls()
{
    // The natives of ImageConversion need the scripting host above this layer: the script bindings
    // register them (RegisterImageConversionBindings).
}

void RegisterScreenCaptureInternalCalls()
{
    // Binding the natives of ScreenCapture needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeScreenCaptureModule()
{
    CreateModuleInterface(&GetScreenCaptureModuleInterface, &SetScreenCaptureModuleInterface,
                          kMemScreenCapture);
}

void CleanupScreenCaptureModule()
{
    ReleaseModuleInterface(&GetScreenCaptureModuleInterface, &SetScreenCaptureModuleInterface,
                           kMemScreenCapture);
}

} // namespace

void RegisterImageConversionModule()
{
    RegisterModuleCallbacks(&RegisterImageConversionInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterScreenCaptureModule()
{
    RegisterModuleCallbacks(&RegisterScreenCaptureInternalCalls, &InitializeScreenCaptureModule,
                            &CleanupScreenCaptureModule);
}
