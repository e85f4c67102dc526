#include "Runtime/Graphics/Textures/ImageModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Textures/ScreenCapture.h"
#include "Runtime/Graphics/Textures/ScreenCaptureModuleInterface.h"

bool ScreenCaptureModuleInterface::IsCaptureRequested()
{
    return IsScreenshotRequested();
}

void ScreenCaptureModuleInterface::PerformPendingCapture()
{
    PerformPendingScreenCapture();
}

namespace
{
void RegisterImageConversionInternalCalls()
{
    // The natives of ImageConversion need the scripting host above this layer: the script bindings
    // register them (RegisterImageConversionBindings).
}

void RegisterScreenCaptureInternalCalls()
{
    // The native of ScreenCapture needs the scripting host above this layer: the script bindings
    // register it (RegisterGraphicsCopyBindings).
}

void InitializeScreenCaptureModule()
{
    CreateModuleInterface(&GetScreenCaptureModuleInterface, &SetScreenCaptureModuleInterface,
                          kMemScreenCapture);
    InstallScreenCaptureStep();
}

void CleanupScreenCaptureModule()
{
    ReleaseModuleInterface(&GetScreenCaptureModuleInterface, &SetScreenCaptureModuleInterface,
                           kMemScreenCapture);
    // A file still being written is finished before shutdown goes on.
    RemoveScreenCaptureStep();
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
