#include "Runtime/Audio/AudioModuleRegistration.h"

#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
void RegisterAudioInternalCalls()
{
    // Binding the natives of AudioSource, AudioClip, the reverb zones and filters and WebCamTexture
    // needs the scripting host, which is not part of the runtime yet.
}

void InitializeAudioModule()
{
    CreateModuleInterface(&GetAudioModuleInterface, &SetAudioModuleInterface, kMemAudio);
}

void CleanupAudioModule()
{
    ReleaseModuleInterface(&GetAudioModuleInterface, &SetAudioModuleInterface, kMemAudio);
}

} // namespace

void RegisterAudioModule()
{
    RegisterModuleCallbacks(&RegisterAudioInternalCalls, &InitializeAudioModule, &CleanupAudioModule);
}
