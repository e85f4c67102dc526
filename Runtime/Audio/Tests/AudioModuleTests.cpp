// The audio module's object as the player and the scene manager use it: the application pause
// reaches the audio manager, and the quit and a scene change stop or pause every video texture,
// the quit also making each texture's device texture again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Tests/RecordingGfxDevice.h"
#include "Runtime/Video/Movie/BaseVideoTexture.h"

namespace
{
// A video texture whose source always has a frame; it counts what it is asked.
class CountingVideoTexture : public BaseVideoTexture
{
    MOXEL_DECLARE_OBJECT_CLASS(CountingVideoTexture, BaseVideoTexture)

public:
    explicit CountingVideoTexture(MemLabelIdentifier label) : BaseVideoTexture(label) {}
    void UpdateVideoFrame() override { UploadTextureData(); }
    void Pause() override
    {
        ++pauses;
        BaseVideoTexture::Pause();
    }
    void Stop() override
    {
        ++stops;
        BaseVideoTexture::Stop();
    }
    int pauses = 0;
    int stops = 0;
};

TypeInfo CountingVideoTexture::s_TypeInfo;

void CountingVideoTexture::RegisterClass()
{
    RegisterModuleObjectClass<CountingVideoTexture>(&s_TypeInfo, "CountingVideoTexture", 9237);
}

class AudioModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<RecordingGfxDevice>();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        AudioManager::RegisterClass();
        RegisterAllClasses();
        BaseVideoTexture::RegisterClass();
        CountingVideoTexture::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
    }

    void TearDown() override
    {
        SetManagerPtrInContext(kAudioManagerIndex, nullptr);
        for (Object* made : m_Made)
            DeleteObject(made);
        EXPECT_EQ(BaseVideoTexture::GetVideoTextureCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        m_Device.reset();
    }

    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            m_Made.push_back(object);
        return object;
    }

    CountingVideoTexture* MakePlayingTexture()
    {
        CountingVideoTexture* texture = Make<CountingVideoTexture>();
        if (texture != nullptr)
        {
            texture->InitVideoMemory(4, 2);
            texture->Play();
        }
        return texture;
    }

    AudioModule m_Module;
    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::vector<Object*> m_Made;
};

TEST_F(AudioModuleTest, TheApplicationPauseReachesTheAudioManagerWhenThereIsOne)
{
    m_Module.SetApplicationPause(true); // no manager loaded: nothing to tell
    AudioManager* audio = Make<AudioManager>();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->GetPlayerPaused()) << "an earlier pause is not kept for a later manager";
    ASSERT_TRUE(SetManagerPtrInContext(kAudioManagerIndex, audio));
    m_Module.SetApplicationPause(true);
    EXPECT_TRUE(audio->GetPlayerPaused());
    EXPECT_TRUE(audio->ShouldSourceBePaused(true));
    m_Module.SetApplicationPause(false);
    EXPECT_FALSE(audio->GetPlayerPaused());
    EXPECT_FALSE(audio->GetPause()) << "the listener's pause is its own";
}

TEST_F(AudioModuleTest, TheQuitStopsEveryVideoTextureAndMakesItsDeviceTextureAgain)
{
    CountingVideoTexture* first = MakePlayingTexture();
    CountingVideoTexture* second = MakePlayingTexture();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_TRUE(first->IsPlaying() && second->IsPlaying());
    m_Device->uploads.clear();
    m_Module.StopVideoTextures();
    for (CountingVideoTexture* texture : {first, second})
    {
        EXPECT_EQ(texture->stops, 1);
        EXPECT_FALSE(texture->IsPlaying());
        EXPECT_NE(std::find(m_Device->deleted.begin(), m_Device->deleted.end(), texture->GetTextureID()),
                  m_Device->deleted.end())
            << "the device texture was unloaded";
    }
    // Each one uploaded again after its unload, in list order.
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_EQ(m_Device->uploads[0].texture, first->GetTextureID());
    EXPECT_EQ(m_Device->uploads[1].texture, second->GetTextureID());
    // Stopped textures get no frame at the next update.
    m_Device->uploads.clear();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(m_Device->uploads.empty());
}

TEST_F(AudioModuleTest, ASceneChangePausesEveryVideoTextureAndUploadsNothing)
{
    CountingVideoTexture* playing = MakePlayingTexture();
    CountingVideoTexture* idle = Make<CountingVideoTexture>();
    ASSERT_TRUE(playing != nullptr && idle != nullptr);
    m_Device->uploads.clear();
    m_Module.PauseVideoTextures();
    EXPECT_EQ(playing->pauses, 1);
    EXPECT_EQ(idle->pauses, 1) << "every listed texture is told, playing or not";
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(playing->stops, 0);
    EXPECT_TRUE(m_Device->uploads.empty());
    EXPECT_TRUE(m_Device->deleted.empty());
}
} // namespace
