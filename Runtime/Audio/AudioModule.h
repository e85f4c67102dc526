#pragma once
// AudioModule: the audio module's published object (AudioModuleInterface.h), through which the
// player pauses the game's sound and stops the video textures at its quit, and the scene manager
// pauses them at a scene change. It holds nothing; the work is the audio manager's and the video
// textures'. Main thread.

#include "Runtime/Audio/AudioModuleInterface.h"

class AudioModule final : public AudioModuleInterface
{
public:
    // Nothing without an audio manager.
    void SetApplicationPause(bool paused) override;
    void StopVideoTextures() override;
    void PauseVideoTextures() override;
};
