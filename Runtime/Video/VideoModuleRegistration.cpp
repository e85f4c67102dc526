#include "Runtime/Video/VideoModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Video/Movie/BaseVideoTexture.h"
#include "Runtime/Video/VideoManager.h"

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
    CreateVideoManager();
    GetPlayerLoopCallbacks().UpdateVideoTextures = &BaseVideoTexture::UpdateVideoTextures;
}

void CleanupVideoModule()
{
    GetPlayerLoopCallbacks().UpdateVideoTextures = nullptr;
    DestroyVideoManager();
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
