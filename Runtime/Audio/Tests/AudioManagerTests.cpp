// The audio manager's settings: their defaults, the ranges they are brought into before use, their
// stored form through the stream writer and readers, the type tree and the safe reader; and the
// two pauses a sound obeys.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        AudioManager::RegisterClass();
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        m_Audio = Make();
        ASSERT_NE(m_Audio, nullptr);
    }

    void TearDown() override
    {
        for (Object* made : m_Made)
            DeleteObject(made);
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    AudioManager* Make()
    {
        auto* audio = static_cast<AudioManager*>(
            ProduceObject(TypeOf<AudioManager>(), 0, kMemManager, kCreateObjectDefault));
        if (audio != nullptr)
        {
            audio->Reset();
            m_Made.push_back(audio);
        }
        return audio;
    }

    AudioManager* m_Audio = nullptr;
    std::vector<Object*> m_Made;
};

// The stored settings in field order.
struct StoredAudioSettings
{
    float volume = 1.0f, rolloff = 1.0f, doppler = 1.0f;
    int speakerMode = 2, sampleRate = 0, dspBufferSize = 0, virtualVoices = 512, realVoices = 32;
    std::string spatializer, ambisonicDecoder;
    bool disableAudio = false, virtualizeEffects = true;

    TestBytes Bytes(bool bigEndian = false) const
    {
        StreamBytes bytes(bigEndian);
        bytes.U32(std::bit_cast<std::uint32_t>(volume))
            .U32(std::bit_cast<std::uint32_t>(rolloff))
            .U32(std::bit_cast<std::uint32_t>(doppler))
            .I32(speakerMode)
            .I32(sampleRate)
            .I32(dspBufferSize)
            .I32(virtualVoices)
            .I32(realVoices)
            .Str(spatializer)
            .Str(ambisonicDecoder)
            .U8(disableAudio ? 1 : 0)
            .U8(virtualizeEffects ? 1 : 0)
            .Align();
        return bytes.Bytes();
    }
};

std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST_F(AudioManagerTest, TheDefaultsAreWrittenFieldByFieldWithTheStoredNames)
{
    EXPECT_EQ(WriteObjectStream(*m_Audio), StoredAudioSettings().Bytes());
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*m_Audio, tree));
    const std::string described = DescribeTypeTree(tree);
    size_t at = 0;
    for (const char* field :
         {"  m_Volume:float:", "  Rolloff Scale:float:", "  Doppler Factor:float:",
          "  Default Speaker Mode:int:", "  m_SampleRate:int:", "  m_DSPBufferSize:int:",
          "  m_VirtualVoiceCount:int:", "  m_RealVoiceCount:int:", "  m_SpatializerPlugin:string:",
          "  m_AmbisonicDecoderPlugin:string:", "  m_DisableAudio:bool:", "  m_VirtualizeEffects:bool:"})
    {
        const size_t found = described.find(field, at);
        ASSERT_NE(found, std::string::npos) << field << " in order in\n" << described;
        at = found;
    }
}

TEST_F(AudioManagerTest, StoredSettingsReadBackThroughBothByteOrdersAndTheSafeReader)
{
    StoredAudioSettings stored;
    stored.volume = 0.5f;
    stored.rolloff = 2.5f;
    stored.doppler = 0.0f;
    stored.speakerMode = 6;
    stored.sampleRate = 48000;
    stored.dspBufferSize = 1024;
    stored.virtualVoices = 100;
    stored.realVoices = 16;
    stored.spatializer = "Resonance";
    stored.ambisonicDecoder = "Decoder X";
    stored.disableAudio = true;
    stored.virtualizeEffects = false;
    for (const bool bigEndian : {false, true})
    {
        AudioManager* read = Make();
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = stored.Bytes(bigEndian);
        const TestReadResult result = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes)
                                                : ReadObjectStream(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_FLOAT_EQ(read->GetVolume(), 0.5f);
        EXPECT_FLOAT_EQ(read->GetRolloffScale(), 2.5f);
        EXPECT_FLOAT_EQ(read->GetDopplerFactor(), 0.0f);
        EXPECT_EQ(read->GetDefaultSpeakerMode(), 6);
        EXPECT_EQ(read->GetSampleRate(), 48000);
        EXPECT_EQ(read->GetDSPBufferSize(), 1024);
        EXPECT_EQ(read->GetVirtualVoiceCount(), 100);
        EXPECT_EQ(read->GetRealVoiceCount(), 16);
        EXPECT_EQ(Str(read->GetSpatializerPlugin()), "Resonance");
        EXPECT_EQ(Str(read->GetAmbisonicDecoderPlugin()), "Decoder X");
        EXPECT_TRUE(read->IsAudioDisabled());
        EXPECT_FALSE(read->GetVirtualizeEffects());
        if (!bigEndian)
        {
            EXPECT_EQ(WriteObjectStream(*read), bytes) << "written back the same";
        }
    }

    // Older data without the plugin names and switches: the safe reader keeps what it lacks.
    TypeTree tree;
    {
        struct Old
        {
            float volume = 0.25f;
            int speakerMode = 1;
        } old;
        TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
        builder.BeginTransfer("Base", "AudioManager", &old, kNoMetaFlags);
        builder.Transfer(old.volume, "m_Volume");
        builder.Transfer(old.speakerMode, "Default Speaker Mode");
        builder.EndTransfer();
    }
    StreamBytes oldBytes;
    oldBytes.U32(std::bit_cast<std::uint32_t>(0.25f)).I32(1);
    AudioManager* upgraded = Make();
    ASSERT_NE(upgraded, nullptr);
    const ObjectSafeReadResult safe = SafeReadObjectStream(*upgraded, tree, oldBytes.Bytes());
    EXPECT_TRUE(safe.begun);
    EXPECT_FALSE(safe.failed);
    EXPECT_FLOAT_EQ(upgraded->GetVolume(), 0.25f);
    EXPECT_EQ(upgraded->GetDefaultSpeakerMode(), 1);
    EXPECT_EQ(upgraded->GetVirtualVoiceCount(), 512) << "absent from the data: the default";
    EXPECT_TRUE(upgraded->GetVirtualizeEffects());
}

TEST_F(AudioManagerTest, ConsistencyBringsEverySettingIntoItsRangeAndLetsNaNThrough)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        StoredAudioSettings stored;
        float volume, rolloff, doppler;
        int speakerMode, sampleRate, dspBufferSize, virtualVoices, realVoices;
    };
    auto settings =
        [](float volume, float rolloff, float doppler, int speaker, int rate, int buffer, int virt, int real)
    {
        StoredAudioSettings s;
        s.volume = volume;
        s.rolloff = rolloff;
        s.doppler = doppler;
        s.speakerMode = speaker;
        s.sampleRate = rate;
        s.dspBufferSize = buffer;
        s.virtualVoices = virt;
        s.realVoices = real;
        return s;
    };
    const Case cases[] = {
        {settings(1.5f, -1.0f, 11.0f, 0, 192000, 16384, 0, 300), 1.0f, 0.0f, 10.0f, 1, 96000, 8192, 1, 255},
        {settings(-0.5f, 12.0f, -2.0f, 8, -5, -1, 10000, 0), 0.0f, 10.0f, 0.0f, 7, 0, 0, 4095, 1},
        {settings(0.7f, 3.0f, 4.0f, 5, 44100, 512, 64, 8), 0.7f, 3.0f, 4.0f, 5, 44100, 512, 64, 8},
        {settings(nan, nan, nan, 2, 0, 0, 512, 32), nan, nan, nan, 2, 0, 0, 512, 32},
    };
    for (const Case& c : cases)
    {
        AudioManager* audio = Make();
        ASSERT_NE(audio, nullptr);
        ReadObjectStream(*audio, c.stored.Bytes());
        EXPECT_EQ(audio->GetRealVoiceCount(), c.stored.realVoices) << "read back as stored";
        audio->CheckConsistency();
        auto same = [](float got, float want) { return std::isnan(want) ? std::isnan(got) : got == want; };
        EXPECT_TRUE(same(audio->GetVolume(), c.volume)) << audio->GetVolume();
        EXPECT_TRUE(same(audio->GetRolloffScale(), c.rolloff)) << audio->GetRolloffScale();
        EXPECT_TRUE(same(audio->GetDopplerFactor(), c.doppler)) << audio->GetDopplerFactor();
        EXPECT_EQ(audio->GetDefaultSpeakerMode(), c.speakerMode);
        EXPECT_EQ(audio->GetSampleRate(), c.sampleRate);
        EXPECT_EQ(audio->GetDSPBufferSize(), c.dspBufferSize);
        EXPECT_EQ(audio->GetVirtualVoiceCount(), c.virtualVoices);
        EXPECT_EQ(audio->GetRealVoiceCount(), c.realVoices);
    }
}

TEST_F(AudioManagerTest, ThePlayersPauseSilencesEverySourceAndTheListenersOnlyThoseThatHeedIt)
{
    struct Case
    {
        bool listenerPaused, playerPaused;
        bool heeding, ignoring; // ShouldSourceBePaused for a source that heeds / ignores the listener
    };
    const Case cases[] = {
        {false, false, false, false},
        {true, false, true, false},
        {false, true, true, true},
        {true, true, true, true},
    };
    for (const Case& c : cases)
    {
        m_Audio->SetPause(c.listenerPaused);
        m_Audio->SetPlayerPaused(c.playerPaused);
        EXPECT_EQ(m_Audio->GetPause(), c.listenerPaused);
        EXPECT_EQ(m_Audio->GetPlayerPaused(), c.playerPaused);
        EXPECT_EQ(m_Audio->ShouldSourceBePaused(false), c.heeding) << c.listenerPaused << c.playerPaused;
        EXPECT_EQ(m_Audio->ShouldSourceBePaused(true), c.ignoring) << c.listenerPaused << c.playerPaused;
    }
}

TEST_F(AudioManagerTest, TheManagerFillsTheAudioSlotAndLeavesItWhenDeleted)
{
    EXPECT_EQ(GetAudioManagerPtr(), nullptr);
    ASSERT_TRUE(SetManagerPtrInContext(kAudioManagerIndex, m_Audio));
    EXPECT_EQ(GetAudioManagerPtr(), m_Audio);
    EXPECT_EQ(m_Audio->GetNumOutputDrivers(), 0) << "no audio system runs in this build";
    m_Made.clear();
    DeleteObject(m_Audio);
    EXPECT_EQ(GetAudioManagerPtr(), nullptr);
}
} // namespace
