#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Video/Movie/BaseVideoTexture.h"

void AudioModule::SetApplicationPause(bool paused)
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPlayerPaused(paused);
}

void AudioModule::StopVideoTextures()
{
    BaseVideoTexture::StopVideoTextures();
}

void AudioModule::PauseVideoTextures()
{
    BaseVideoTexture::PauseVideoTextures();
}
