#include "Runtime/Graphics/Textures/ImageModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/opengles/GLImageReadback.h"
#include "Runtime/GfxDevice/opengles/GLPixelConversion.h"
#include "Runtime/GfxDevice/vulkan/VKPixelConversion.h"
#include "Runtime/Graphics/Textures/DeviceImageReadback.h"
#include "Runtime/Graphics/Textures/DeviceUploadConversion.h"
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

// The OpenGL device reads render targets back into images through the image conversions, and both
// devices convert the textures their GPU cannot sample with them.
void InitializeImageConversionModule()
{
    SetGLImageReadbackWriter(&WriteDeviceReadbackPixels);
    SetGLPixelConversion(&ConvertPixelsForGLUpload);
    SetVKPixelConversion(&ConvertPixelsForVulkanUpload);
}

void CleanupImageConversionModule()
{
    SetGLImageReadbackWriter(nullptr);
    SetGLPixelConversion(nullptr);
    SetVKPixelConversion(nullptr);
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
    RegisterModuleCallbacks(&RegisterImageConversionInternalCalls, &InitializeImageConversionModule,
                            &CleanupImageConversionModule);
}

void RegisterScreenCaptureModule()
{
    RegisterModuleCallbacks(&RegisterScreenCaptureInternalCalls, &InitializeScreenCaptureModule,
                            &CleanupScreenCaptureModule);
}
