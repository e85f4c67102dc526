#include "Runtime/Web/WebRequestModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterMoxelWebRequestInternalCalls()
{
    // Binding the natives of MoxelWebRequest, DownloadHandler and UploadHandler needs the scripting
    // host, which is not part of the runtime yet.
}

void RegisterMoxelWebRequestAudioInternalCalls()
{
    // Binding the natives of DownloadHandlerAudioClip and DownloadHandlerMovieTexture needs the
    // scripting host, which is not part of the runtime yet.
}

void RegisterMoxelWebRequestTextureInternalCalls()
{
    // Binding the natives of DownloadHandlerTexture needs the scripting host, which is not part of the
    // runtime yet.
}

void RegisterMoxelWebRequestWWWInternalCalls()
{
    // Binding the natives of WebRequestWWW needs the scripting host, which is not part of the runtime
    // yet.
}

} // namespace

void RegisterMoxelWebRequestModule()
{
    // Setting up and releasing the web-request back end come with the back end; until then both
    // callbacks are empty.
    RegisterModuleCallbacks(&RegisterMoxelWebRequestInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterMoxelWebRequestAudioModule()
{
    RegisterModuleCallbacks(&RegisterMoxelWebRequestAudioInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterMoxelWebRequestTextureModule()
{
    RegisterModuleCallbacks(&RegisterMoxelWebRequestTextureInternalCalls, &NoModuleCallback,
                            &NoModuleCallback);
}

void RegisterMoxelWebRequestWWWModule()
{
    RegisterModuleCallbacks(&RegisterMoxelWebRequestWWWInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
