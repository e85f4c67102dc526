#pragma once
// AudioManager: the project's audio settings (ClassID 11, manager slot 3, stored in the
// global-managers file) and the hub of the game's sound. It holds the master volume, rolloff and
// Doppler factors, the requested output format and voice counts, the spatializer and ambisonic
// plugin names and the switch that turns audio off, and the two pauses every sound obeys: the
// listener's (AudioListener.pause) and the player's (the application pause). This build has no
// audio system to start, so the manager keeps the settings and the pause state that sources ask;
// what needs a running system answers as without one. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"

class AudioManager : public GlobalGameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)

    static constexpr ClassID kClassID = 11;

    explicit AudioManager(MemLabelIdentifier label);
    ~AudioManager() override = default;

    // The defaults: full volume, factors 1, stereo, the driver's rate and buffer, 512 virtual and
    // 32 real voices, no plugins, audio on, effects virtualised.
    void Reset() override;
    // Brings every setting into the range the audio system accepts; a NaN stays as it is.
    void CheckConsistency() override;

    // AudioListener.pause.
    void SetPause(bool paused);
    bool GetPause() const { return m_ListenerPaused; }
    // The application pause, from the player through the audio module.
    void SetPlayerPaused(bool paused);
    bool GetPlayerPaused() const { return m_PlayerPaused; }
    // Whether a source must be silent now: always while the player is paused; during the
    // listener's pause unless the source ignores it.
    bool ShouldSourceBePaused(bool ignoreListenerPause) const;

    // The switch stored with the settings; no sound is made while it is on.
    bool IsAudioDisabled() const { return m_DisableAudio; }
    // The output drivers of the running audio system; none without one.
    int GetNumOutputDrivers() const { return 0; }

    float GetVolume() const { return m_Volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetSampleRate() const { return m_SampleRate; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    bool m_ListenerPaused = false;
    bool m_PlayerPaused = false;
};

// The manager of slot 3, or null when it is not loaded.
AudioManager* GetAudioManagerPtr();
