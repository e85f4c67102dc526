#include "Runtime/Audio/AudioModuleRegistration.h"

#include "Platform/Linux/Webcam/WebCamDevices.h"
#include "Platform/Linux/Webcam/WebCamTexture.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
void RegisterAudioInternalCalls()
{
    // Binding the natives of AudioSource, AudioClip, the reverb zones and filters needs the scripting
    // host, which is not part of the runtime yet; WebCamTexture's are among the script bindings.
}

void RegisterAudioClassesOnce(CallbackRegistry&)
{
    AudioManager::RegisterClass();
    WebCamTexture::RegisterClass();
}

void InitializeAudioModule()
{
    // A second initialisation keeps the published object.
    if (GetAudioModuleInterface() == nullptr)
        SetAudioModuleInterface(MOXEL_NEW(AudioModule, kMemAudio));
}

void CleanupAudioModule()
{
    ReleaseWebCamDevices();
    ReleaseModuleInterface(&GetAudioModuleInterface, &SetAudioModuleInterface, kMemAudio);
}

} // namespace

void RegisterAudioModule()
{
    RegisterModuleCallbacks(&RegisterAudioInternalCalls, &InitializeAudioModule, &CleanupAudioModule);
    RegisterRunOnceCallback(&RegisterAudioClassesOnce);
}
