// Quality settings written into a global-managers file by the build's own serialized-file writer
// and loaded back by the player's persistent manager into manager slot 11: the load clamps the
// stored levels, picks the start-up level from the player preference and applies it.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
using serializedtest::Str;

class QualitySettingsLoadingTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(QualitySettings::RegisterFactory());
        RegisterAllClasses();
    }
    void SetUp() override
    {
        serializedtest::PersistentManagerTest::SetUp();
        InitializeManagerContextTypes();
        CreatePlayerPrefsStore();
        CreateLODGroupManager();
    }
    void TearDown() override
    {
        if (QualitySettings* loaded = GetQualitySettingsPtr())
            DeleteObject(loaded);
        DestroyLODGroupManager();
        DestroyPlayerPrefsStore();
        serializedtest::PersistentManagerTest::TearDown();
        AttachCoreClassFactory(47, nullptr, 0);
    }

    // Writes globalgamemanagers with the quality settings as the object of slot 11.
    void WriteManagers(const QualitySetting* levels, int count, int current)
    {
        auto* settings = static_cast<QualitySettings*>(
            ProduceObject(TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        settings->SetLevels(levels, count, current);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*settings, kQualitySettingsIndex + 1));
        ASSERT_TRUE(writer.WriteToFile(Str((m_Folder / "globalgamemanagers").c_str())));
        DeleteObject(settings);
    }

    static void LoadQualitySettings()
    {
        // No preload data is written: only the managers matter here.
        LoadGlobalManagers(core::string("globalgamemanagers"), core::string("globalgamemanagers.assets"),
                           1 << kQualitySettingsIndex);
    }
};

QualitySetting Level(const char* name, int antiAliasing, int cascades, float lodBias, int aniso)
{
    QualitySetting level;
    level.name = name;
    level.antiAliasing = antiAliasing;
    level.shadowCascades = cascades;
    level.lodBias = lodBias;
    level.anisotropicTextures = aniso;
    return level;
}
} // namespace

TEST_F(QualitySettingsLoadingTest, StoredLevelsLoadClampedAtThePreferredLevel)
{
    const QualitySetting levels[] = {
        Level("Fast", 3, 3, 0.0f, 1),
        Level("Good", 16, 9, 1.5f, 2),
        Level("Best", 5, 0, 2.5f, 5),
    };
    WriteManagers(levels, 3, 0);
    PlayerPrefs::SetInt(core::string("MoxelGraphicsQuality"), 1);
    LoadQualitySettings();

    QualitySettings* loaded = GetQualitySettingsPtr();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetLevelCount(), 3);
    EXPECT_EQ(loaded->GetCurrentIndex(), 1);
    EXPECT_EQ(std::string(loaded->GetLevel(2).name.c_str()), "Best");
    struct Expected
    {
        int antiAliasing, cascades;
        float lodBias;
        int aniso;
    };
    const Expected expected[] = {{2, 2, 0.01f, 1}, {8, 4, 1.5f, 2}, {4, 1, 2.5f, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(loaded->GetLevel(i).antiAliasing, expected[i].antiAliasing) << i;
        EXPECT_EQ(loaded->GetLevel(i).shadowCascades, expected[i].cascades) << i;
        EXPECT_EQ(loaded->GetLevel(i).lodBias, expected[i].lodBias) << i;
        EXPECT_EQ(loaded->GetLevel(i).anisotropicTextures, expected[i].aniso) << i;
    }
    // The level applied on load: its anisotropy and LOD bias were pushed out.
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(GetLODGroupManager()->GetLODBias(), 1.5f);
}

TEST_F(QualitySettingsLoadingTest, WithoutAPreferenceTheStoredLevelIsActiveClamped)
{
    const QualitySetting levels[] = {Level("A", 0, 1, 1.0f, 0), Level("B", 0, 1, 0.5f, 1)};
    WriteManagers(levels, 2, 7);
    LoadQualitySettings();
    QualitySettings* loaded = GetQualitySettingsPtr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCurrentIndex(), 1);
    EXPECT_EQ(GetLODGroupManager()->GetLODBias(), 0.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("MoxelGraphicsQuality")));
}

TEST_F(QualitySettingsLoadingTest, AStoredEmptyListLoadsAsOneHighLevel)
{
    WriteManagers(nullptr, 0, 0);
    LoadQualitySettings();
    QualitySettings* loaded = GetQualitySettingsPtr();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetLevelCount(), 1);
    EXPECT_EQ(std::string(loaded->GetLevel(0).name.c_str()), "High");
    EXPECT_EQ(loaded->GetCurrentIndex(), 0);
}
