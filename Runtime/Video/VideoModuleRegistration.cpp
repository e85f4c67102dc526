#include "Runtime/Video/VideoModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Video/Movie/BaseVideoTexture.h"

// The object the video module publishes; its operations come with the module's own code.
class VideoModuleInterface
{
public:
    virtual ~VideoModuleInterface() = default;
};

namespace
{
void RegisterVideoInternalCalls()
{
    // Binding the natives of VideoPlayer and VideoClip needs the scripting host, which is not part of
    // the runtime yet.
}

void RegisterVideoClassesOnce(CallbackRegistry&)
{
    BaseVideoTexture::RegisterClass();
}

void InitializeVideoModule()
{
    CreateModuleInterface(&GetVideoModuleInterface, &SetVideoModuleInterface, kMemVideo);
    GetPlayerLoopCallbacks().UpdateVideoTextures = &BaseVideoTexture::UpdateVideoTextures;
}

void CleanupVideoModule()
{
    GetPlayerLoopCallbacks().UpdateVideoTextures = nullptr;
    ReleaseModuleInterface(&GetVideoModuleInterface, &SetVideoModuleInterface, kMemVideo);
}

} // namespace

void RegisterVideoModule()
{
    RegisterModuleCallbacks(&RegisterVideoInternalCalls, &InitializeVideoModule, &CleanupVideoModule);
    RegisterRunOnceCallback(&RegisterVideoClassesOnce);
}

void RegisterVideoModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}
