#include "Runtime/Audio/AudioManager.h"

#include <type_traits>

#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

TypeInfo AudioManager::s_TypeInfo;

namespace
{
// Comparisons are false for NaN, so a NaN passes through unchanged.
template <class T>
void ClampSetting(T& value, T low, T high)
{
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
}
} // namespace

void AudioManager::RegisterClass()
{
    RegisterModuleObjectClass<AudioManager>(&s_TypeInfo, "AudioManager", kClassID);
}

AudioManager::AudioManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_SpatializerPlugin(kMemString), m_AmbisonicDecoderPlugin(kMemString)
{
}

void AudioManager::Reset()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
}

void AudioManager::CheckConsistency()
{
    ClampSetting(m_Volume, 0.0f, 1.0f);
    ClampSetting(m_RolloffScale, 0.0f, 10.0f);
    ClampSetting(m_DopplerFactor, 0.0f, 10.0f);
    ClampSetting(m_DefaultSpeakerMode, 1, 7);
    ClampSetting(m_SampleRate, 0, 96000);
    ClampSetting(m_DSPBufferSize, 0, 8192);
    ClampSetting(m_VirtualVoiceCount, 1, 4095);
    ClampSetting(m_RealVoiceCount, 1, 255);
}

void AudioManager::SetPause(bool paused)
{
    m_ListenerPaused = paused;
}

void AudioManager::SetPlayerPaused(bool paused)
{
    m_PlayerPaused = paused;
}

bool AudioManager::ShouldSourceBePaused(bool ignoreListenerPause) const
{
    if (m_PlayerPaused)
        return true;
    return m_ListenerPaused && !ignoreListenerPause;
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The settings hold no references, so the remap visits the base alone.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
        transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
        transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
        transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
        transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
        transfer.Transfer(m_DisableAudio, "m_DisableAudio");
        transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
        transfer.Align();
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

AudioManager* GetAudioManagerPtr()
{
    return GetManagerOfTypeFromContext<AudioManager>(kAudioManagerIndex);
}
