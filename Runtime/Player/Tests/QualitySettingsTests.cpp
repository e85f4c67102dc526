// Quality settings: the built-in levels, the consistency pass, the stored form and the upgrade of
// older stored layouts, the start-up level from the preference, selection, the field setters and
// what applying a level pushes into textures, the LOD group manager and a VR device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopSteps.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/PlayerManagerTestFixture.h"
#include "Runtime/Player/Tests/TestVRDevice.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kQualitySettingsClassID = 47;

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

class QualitySettingsTest : public PlayerManagerTestFixture
{
protected:
    bool AttachManagerFactories() override { return QualitySettings::RegisterFactory(); }
    void DetachManagerFactories() override { AttachCoreClassFactory(kQualitySettingsClassID, nullptr, 0); }

    void SetUp() override
    {
        PlayerManagerTestFixture::SetUp();
        CreatePlayerPrefsStore();
        CreateLODGroupManager();
        SetVRModuleInterface(&m_VR);
        SetWorldPlaying(true);
        Texture::SetAnisotropicFilteringMode(0);
        Texture::SetMasterTextureLimit(0, false);
    }

    void TearDown() override
    {
        SetVRModuleInterface(nullptr);
        DestroyLODGroupManager();
        DestroyPlayerPrefsStore();
        PlayerManagerTestFixture::TearDown();
    }

    // A manager as the factory makes it: an empty list until something fills it.
    QualitySettings* Make() { return MakeManager<QualitySettings>(); }

    QualitySettings* MakeReset()
    {
        QualitySettings* settings = Make();
        if (settings != nullptr)
            settings->Reset();
        return settings;
    }

    static int Pref()
    {
        return PlayerPrefs::GetInt(core::string(QualitySettings::kQualityLevelPrefKey), -100);
    }

    TestVRDevice m_VR;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixBuiltinLevelsWithUltraActive)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetLevelCount(), 6);
    EXPECT_EQ(s->GetCurrentIndex(), 5);

    struct Row
    {
        const char* name;
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int shadowmask, blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        float lodBias;
        int raycastBudget;
    };
    const Row rows[] = {
        {"Very Low", 0, 0, 0, 1, 15, 0, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < 6; ++i)
    {
        const Row& r = rows[i];
        const QualitySetting& l = s->GetLevel(i);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Str(l.name), r.name);
        EXPECT_EQ(l.pixelLightCount, r.pixelLights);
        EXPECT_EQ(l.shadows, r.shadows);
        EXPECT_EQ(l.shadowResolution, r.shadowResolution);
        EXPECT_EQ(l.shadowProjection, 1);
        EXPECT_EQ(l.shadowCascades, r.cascades);
        EXPECT_EQ(l.shadowDistance, r.shadowDistance);
        EXPECT_EQ(l.shadowNearPlaneOffset, 3.0f);
        EXPECT_EQ(FloatBits(l.shadowCascade2Split), FloatBits(1.0f / 3.0f));
        EXPECT_EQ(FloatBits(l.shadowCascade4Split.x), FloatBits(1.0f / 15.0f));
        EXPECT_EQ(l.shadowCascade4Split.y, 0.2f);
        EXPECT_EQ(FloatBits(l.shadowCascade4Split.z), FloatBits(7.0f / 15.0f));
        EXPECT_EQ(l.shadowmaskMode, r.shadowmask);
        EXPECT_EQ(l.blendWeights, r.blendWeights);
        EXPECT_EQ(l.textureQuality, r.textureQuality);
        EXPECT_EQ(l.anisotropicTextures, r.aniso);
        EXPECT_EQ(l.antiAliasing, r.antiAliasing);
        EXPECT_EQ(l.vSyncCount, r.vSync);
        EXPECT_EQ(l.softParticles, r.softParticles);
        EXPECT_EQ(l.softVegetation, r.softVegetation);
        EXPECT_EQ(l.realtimeReflectionProbes, r.reflectionProbes);
        EXPECT_EQ(l.billboardsFaceCameraPosition, r.billboards);
        EXPECT_EQ(l.lodBias, r.lodBias);
        EXPECT_EQ(l.maximumLODLevel, 0);
        EXPECT_EQ(l.particleRaycastBudget, r.raycastBudget);
        EXPECT_EQ(l.asyncUploadTimeSlice, 2);
        EXPECT_EQ(l.asyncUploadBufferSize, 4);
        EXPECT_EQ(l.resolutionScalingFixedDPIFactor, 1.0f);
    }
    // A constructed level is "Very Low".
    const QualitySetting constructed;
    EXPECT_EQ(Str(constructed.name), "Very Low");
    EXPECT_EQ(constructed.particleRaycastBudget, 4);
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryLevelIntoItsRanges)
{
    struct Case
    {
        const char* field;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    (void)nan;
    const Case cases[] = {
        {"antiAliasing 3 -> 2", [](QualitySetting& l) { l.antiAliasing = 3; },
         [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"antiAliasing 16 -> 8", [](QualitySetting& l) { l.antiAliasing = 16; },
         [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"antiAliasing 1 -> 0", [](QualitySetting& l) { l.antiAliasing = 1; },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"antiAliasing 7 -> 4", [](QualitySetting& l) { l.antiAliasing = 7; },
         [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"shadowCascades 3 -> 2", [](QualitySetting& l) { l.shadowCascades = 3; },
         [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"shadowCascades 0 -> 1", [](QualitySetting& l) { l.shadowCascades = 0; },
         [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"shadowCascades 9 -> 4", [](QualitySetting& l) { l.shadowCascades = 9; },
         [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"blendWeights 3 -> 2", [](QualitySetting& l) { l.blendWeights = 3; },
         [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"blendWeights -2 -> 1", [](QualitySetting& l) { l.blendWeights = -2; },
         [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"lodBias 0 -> 0.01", [](QualitySetting& l) { l.lodBias = 0.0f; },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"lodBias 0.01 -> 0.01", [](QualitySetting& l) { l.lodBias = 0.01f; },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"lodBias NaN -> 0.01",
         [](QualitySetting& l) { l.lodBias = std::numeric_limits<float>::quiet_NaN(); },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"lodBias 0.02 kept", [](QualitySetting& l) { l.lodBias = 0.02f; },
         [](const QualitySetting& l) { return l.lodBias == 0.02f; }},
        {"pixelLightCount -3 -> 0", [](QualitySetting& l) { l.pixelLightCount = -3; },
         [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows 3 -> 2", [](QualitySetting& l) { l.shadows = 3; },
         [](const QualitySetting& l) { return l.shadows == 2; }},
        {"shadowResolution -1 -> 0", [](QualitySetting& l) { l.shadowResolution = -1; },
         [](const QualitySetting& l) { return l.shadowResolution == 0; }},
        {"shadowProjection 2 -> 1", [](QualitySetting& l) { l.shadowProjection = 2; },
         [](const QualitySetting& l) { return l.shadowProjection == 1; }},
        {"shadowDistance -5 -> 0", [](QualitySetting& l) { l.shadowDistance = -5.0f; },
         [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"shadowNearPlaneOffset -1 -> 0", [](QualitySetting& l) { l.shadowNearPlaneOffset = -1.0f; },
         [](const QualitySetting& l) { return l.shadowNearPlaneOffset == 0.0f; }},
        {"textureQuality 11 -> 10", [](QualitySetting& l) { l.textureQuality = 11; },
         [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"anisotropicTextures 3 -> 2", [](QualitySetting& l) { l.anisotropicTextures = 3; },
         [](const QualitySetting& l) { return l.anisotropicTextures == 2; }},
        {"vSyncCount 3 -> 2", [](QualitySetting& l) { l.vSyncCount = 3; },
         [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"maximumLODLevel 8 -> 7", [](QualitySetting& l) { l.maximumLODLevel = 8; },
         [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        // Ranges only the setters keep.
        {"asyncUploadTimeSlice 100 kept", [](QualitySetting& l) { l.asyncUploadTimeSlice = 100; },
         [](const QualitySetting& l) { return l.asyncUploadTimeSlice == 100; }},
        {"shadowCascade2Split 3 kept", [](QualitySetting& l) { l.shadowCascade2Split = 3.0f; },
         [](const QualitySetting& l) { return l.shadowCascade2Split == 3.0f; }},
        {"particleRaycastBudget -5 kept", [](QualitySetting& l) { l.particleRaycastBudget = -5; },
         [](const QualitySetting& l) { return l.particleRaycastBudget == -5; }},
    };
    for (const Case& c : cases)
    {
        QualitySetting levels[2];
        c.set(levels[1]);
        QualitySettings* s = Make();
        ASSERT_NE(s, nullptr);
        s->SetLevels(levels, 2, 1);
        s->CheckConsistency();
        EXPECT_TRUE(c.check(s->GetLevel(1))) << c.field;
    }
}

TEST_F(QualitySettingsTest, AnEmptyListBecomesOneHighLevelAndTheIndexIsClamped)
{
    QualitySettings* s = Make();
    ASSERT_NE(s, nullptr);
    s->SetLevels(nullptr, 0, 4);
    s->CheckConsistency();
    ASSERT_EQ(s->GetLevelCount(), 1);
    EXPECT_EQ(s->GetCurrentIndex(), 0);
    EXPECT_EQ(Str(s->GetLevel(0).name), "High");
    EXPECT_EQ(s->GetLevel(0).shadowDistance, 40.0f);
    EXPECT_EQ(s->GetLevel(0).particleRaycastBudget, 256);

    QualitySetting three[3];
    s->SetLevels(three, 3, -2);
    s->CheckConsistency();
    EXPECT_EQ(s->GetCurrentIndex(), 0);
    s->SetLevels(three, 3, 7);
    s->CheckConsistency();
    EXPECT_EQ(s->GetCurrentIndex(), 2);
}

// One level's stored bytes: vSyncCount is stored after the four flags though declared before them.
StreamBytes& AppendStoredLevel(StreamBytes& b, const std::string& name, std::int32_t vSync)
{
    b.Str(name).I32(1).I32(2).I32(3).I32(1).I32(4);
    b.U32(FloatBits(25.0f)).U32(FloatBits(2.5f)).U32(FloatBits(0.5f));
    b.U32(FloatBits(0.1f)).U32(FloatBits(0.3f)).U32(FloatBits(0.6f));
    b.I32(1).I32(4).I32(2).I32(1).I32(8);
    b.U8(1).U8(0).U8(1).U8(0).Align();
    b.I32(vSync).U32(FloatBits(1.25f)).I32(2).I32(512).I32(5).I32(16).U32(FloatBits(0.75f));
    return b;
}

QualitySetting StoredLevel(const char* name, std::int32_t vSync)
{
    QualitySetting l;
    l.name = name;
    l.pixelLightCount = 1;
    l.shadows = 2;
    l.shadowResolution = 3;
    l.shadowProjection = 1;
    l.shadowCascades = 4;
    l.shadowDistance = 25.0f;
    l.shadowNearPlaneOffset = 2.5f;
    l.shadowCascade2Split = 0.5f;
    l.shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
    l.shadowmaskMode = 1;
    l.blendWeights = 4;
    l.textureQuality = 2;
    l.anisotropicTextures = 1;
    l.antiAliasing = 8;
    l.softParticles = true;
    l.softVegetation = false;
    l.realtimeReflectionProbes = true;
    l.billboardsFaceCameraPosition = false;
    l.vSyncCount = vSync;
    l.lodBias = 1.25f;
    l.maximumLODLevel = 2;
    l.particleRaycastBudget = 512;
    l.asyncUploadTimeSlice = 5;
    l.asyncUploadBufferSize = 16;
    l.resolutionScalingFixedDPIFactor = 0.75f;
    return l;
}

TEST_F(QualitySettingsTest, StoredFormIsTheFieldsInStoredOrderAndReadsBackInBothByteOrders)
{
    QualitySettings* s = Make();
    ASSERT_NE(s, nullptr);
    const QualitySetting levels[2] = {StoredLevel("Fast", 2), StoredLevel("Nice", 0)};
    s->SetLevels(levels, 2, 1);
    s->SetStrippedMaximumLODLevel(3);

    for (bool bigEndian : {false, true})
    {
        StreamBytes b(bigEndian);
        b.I32(1).I32(2);
        AppendStoredLevel(b, "Fast", 2);
        AppendStoredLevel(b, "Nice", 0);
        b.Align().I32(3);
        if (!bigEndian)
        {
            EXPECT_EQ(WriteObjectStream(*s), b.Bytes());
        }

        QualitySettings* read = Make();
        ASSERT_NE(read, nullptr);
        const TestReadResult result = bigEndian
                                          ? ReadObjectStream<SwappedStreamReadTransfer>(*read, b.Bytes())
                                          : ReadObjectStream(*read, b.Bytes());
        EXPECT_FALSE(result.outOfBounds);
        ASSERT_EQ(read->GetLevelCount(), 2);
        EXPECT_EQ(read->GetCurrentIndex(), 1);
        EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 3);
        EXPECT_EQ(Str(read->GetLevel(1).name), "Nice");
        EXPECT_EQ(read->GetLevel(0).vSyncCount, 2);
        EXPECT_EQ(read->GetLevel(0).shadowCascade4Split.z, 0.6f);
        EXPECT_EQ(read->GetLevel(0).resolutionScalingFixedDPIFactor, 0.75f);
        EXPECT_EQ(WriteObjectStream(*read), WriteObjectStream(*s));
    }
}

TEST_F(QualitySettingsTest, TypeTreeNamesEveryFieldWithItsTypeAndVersion)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*s, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 5);
    std::vector<std::string> top;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        top.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(top, (std::vector<std::string>{"m_CurrentQuality:int", "m_QualitySettings:vector",
                                             "m_StrippedMaximumLODLevel:int"}));
    const TypeTreeIterator element = root.FindChildByPath("m_QualitySettings.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "QualitySetting");
    EXPECT_EQ(element.GetNode().m_Version, 2);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = element.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {
        "name:string",
        "pixelLightCount:int",
        "shadows:int",
        "shadowResolution:int",
        "shadowProjection:int",
        "shadowCascades:int",
        "shadowDistance:float",
        "shadowNearPlaneOffset:float",
        "shadowCascade2Split:float",
        "shadowCascade4Split:Vector3f",
        "shadowmaskMode:int",
        "blendWeights:int",
        "textureQuality:int",
        "anisotropicTextures:int",
        "antiAliasing:int",
        "softParticles:bool",
        "softVegetation:bool",
        "realtimeReflectionProbes:bool",
        "billboardsFaceCameraPosition:bool",
        "vSyncCount:int",
        "lodBias:float",
        "maximumLODLevel:int",
        "particleRaycastBudget:int",
        "asyncUploadTimeSlice:int",
        "asyncUploadBufferSize:int",
        "resolutionScalingFixedDPIFactor:float",
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(element.FindChildByPath("softVegetation").GetNode().m_MetaFlag & 1, 1);

    // The safe reader reads the current layout unchanged.
    const TestBytes bytes = WriteObjectStream(*s);
    QualitySettings* read = Make();
    ASSERT_NE(read, nullptr);
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

TEST_F(QualitySettingsTest, ALyingLevelCountReadsNothingAndLoadsAsOneHighLevel)
{
    const TestBytes bytes = StreamBytes().I32(0).I32(0x7FFFFFFF).I32(1).Bytes();
    QualitySettings* read = Make();
    ASSERT_NE(read, nullptr);
    const TestReadResult result = ReadObjectStream(*read, bytes);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_EQ(read->GetLevelCount(), 0);
    read->CheckConsistency();
    ASSERT_EQ(read->GetLevelCount(), 1);
    EXPECT_EQ(Str(read->GetLevel(0).name), "High");
}

// A stored QualitySetting of an older version: the listed version-2 fields, then syncToVBL.
struct OldLevel
{
    core::string name{"Old", kMemString};
    std::int32_t vSyncCount = 2;
    bool syncToVBL = true;
};

// The stored tree of older settings data: the root of settingsVersion with the fields topFields
// adds, then a level list whose element of levelVersion holds the fields levelFields adds.
template <class TopFields, class LevelFields>
bool BuildOldSettingsTree(TypeTree& tree, int settingsVersion, TopFields topFields, int levelVersion,
                          LevelFields levelFields)
{
    OldLevel old;
    dynamic_array<OldLevel> list(kMemTempAlloc);
    TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
    builder.BeginTransfer("Base", "QualitySettings", &old, kNoMetaFlags);
    builder.SetVersion(settingsVersion);
    topFields(builder);
    builder.BeginTransfer("m_QualitySettings", "vector", &list, kNoMetaFlags);
    builder.BeginTransfer("Array", "Array", &list, kNoMetaFlags);
    std::int32_t size = 0;
    builder.Transfer(size, "size");
    builder.BeginTransfer("data", "QualitySetting", &old, kNoMetaFlags);
    builder.SetVersion(levelVersion);
    levelFields(builder, old);
    builder.EndTransfer();
    builder.EndTransfer();
    builder.EndTransfer();
    builder.EndTransfer();
    return !builder.HasFailed();
}

TEST_F(QualitySettingsTest, LevelsOfVersionOneTakeTheirVerticalSyncFromSyncToVBL)
{
    struct Case
    {
        const char* what;
        int levelVersion;
        bool storesSync;
        std::uint8_t sync;
        int expectedVSync;
    };
    const Case cases[] = {
        {"version 1, syncToVBL true", 1, true, 1, 1},
        {"version 1, syncToVBL false", 1, true, 0, 0},
        {"version 1 without syncToVBL", 1, false, 0, 0},
        {"version 2 keeps its vSyncCount", 2, true, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        std::int32_t current = 0;
        ASSERT_TRUE(BuildOldSettingsTree(
            tree, 5, [&](TypeTreeBuilder& builder) { builder.Transfer(current, "m_CurrentQuality"); },
            c.levelVersion,
            [&](TypeTreeBuilder& builder, OldLevel& old)
            {
                builder.Transfer(old.name, "name");
                builder.Transfer(old.vSyncCount, "vSyncCount");
                if (c.storesSync)
                    builder.Transfer(old.syncToVBL, "syncToVBL");
            }));
        StreamBytes b;
        b.I32(0).I32(1).Str("Old").I32(2);
        if (c.storesSync)
            b.U8(c.sync);
        QualitySettings* read = Make();
        ASSERT_NE(read, nullptr);
        const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, b.Bytes());
        EXPECT_TRUE(result.begun);
        EXPECT_FALSE(result.failed);
        ASSERT_EQ(read->GetLevelCount(), 1);
        EXPECT_EQ(Str(read->GetLevel(0).name), "Old");
        EXPECT_EQ(read->GetLevel(0).vSyncCount, c.expectedVSync);
    }
}

// Settings of version 4: a list of levels and the old default index.
TEST_F(QualitySettingsTest, VersionFourTakesTheOldDefaultIndexAndNamesSixLevels)
{
    struct Case
    {
        const char* what;
        int levelCount;
        bool storesDefault;
        int expectedCurrent;
        const char* expectedFirstName;
    };
    const Case cases[] = {
        {"six levels, default 2", 6, true, 2, "Very Low"},
        {"six levels, no default", 6, false, 3, "Very Low"},
        {"five levels keep their names", 5, true, 2, "Stored"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        std::int32_t value = 0;
        ASSERT_TRUE(BuildOldSettingsTree(
            tree, 4,
            [&](TypeTreeBuilder& builder)
            {
                if (c.storesDefault)
                    builder.Transfer(value, "m_DefaultStandaloneQuality");
            },
            2, [](TypeTreeBuilder& builder, OldLevel& old) { builder.Transfer(old.name, "name"); }));
        StreamBytes b;
        if (c.storesDefault)
            b.I32(2);
        b.I32(c.levelCount);
        for (int i = 0; i < c.levelCount; ++i)
            b.Str("Stored");
        QualitySettings* read = Make();
        ASSERT_NE(read, nullptr);
        const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, b.Bytes());
        EXPECT_FALSE(result.failed);
        ASSERT_EQ(read->GetLevelCount(), c.levelCount);
        EXPECT_EQ(read->GetCurrentIndex(), c.expectedCurrent);
        EXPECT_EQ(Str(read->GetLevel(0).name), c.expectedFirstName);
        if (c.levelCount == 6)
        {
            EXPECT_EQ(Str(read->GetLevel(5).name), "Ultra");
        }
    }
}

// Settings of version 3 and 2: six named records instead of a list.
TEST_F(QualitySettingsTest, VersionThreeReadsTheSixNamedRecordsOverTheBuiltinLevels)
{
    for (int version : {3, 2})
    {
        SCOPED_TRACE(version);
        struct Record
        {
            core::string name{"Mine", kMemString};
            std::int32_t pixelLightCount = 9;
        } record;
        std::int32_t value = 1;
        std::int32_t stripped = 2;
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, kNoTransferFlags, &record, sizeof(record));
            builder.BeginTransfer("Base", "QualitySettings", &record, kNoMetaFlags);
            builder.SetVersion(version);
            builder.Transfer(value, "m_DefaultStandaloneQuality");
            // "Fastest" holds a name and a light count, "Good" only a light count; the rest are absent.
            builder.BeginTransfer("Fastest", "QualitySetting", &record, kNoMetaFlags);
            builder.SetVersion(2);
            builder.Transfer(record.name, "name");
            builder.Transfer(record.pixelLightCount, "pixelLightCount");
            builder.EndTransfer();
            builder.BeginTransfer("Good", "QualitySetting", &record, kNoMetaFlags);
            builder.SetVersion(2);
            builder.Transfer(record.pixelLightCount, "pixelLightCount");
            builder.EndTransfer();
            builder.Transfer(stripped, "m_StrippedMaximumLODLevel");
            builder.EndTransfer();
            ASSERT_FALSE(builder.HasFailed());
        }
        const TestBytes bytes = StreamBytes().I32(1).Str("Mine").I32(9).I32(7).I32(2).Bytes();
        QualitySettings* read = Make();
        ASSERT_NE(read, nullptr);
        const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
        EXPECT_FALSE(result.failed);
        ASSERT_EQ(read->GetLevelCount(), 6);
        EXPECT_EQ(read->GetCurrentIndex(), 1);
        EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 2);
        EXPECT_EQ(Str(read->GetLevel(0).name), "Mine");
        EXPECT_EQ(read->GetLevel(0).pixelLightCount, 9);
        EXPECT_EQ(Str(read->GetLevel(3).name), "High");
        EXPECT_EQ(read->GetLevel(3).pixelLightCount, 7);
        EXPECT_EQ(Str(read->GetLevel(5).name), "Ultra");
        EXPECT_EQ(read->GetLevel(5).shadowDistance, 150.0f);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(read->GetLevel(i).shadowProjection, version == 2 ? 0 : 1) << i;
    }
}

TEST_F(QualitySettingsTest, TheStartupLevelComesFromThePreferenceClampedWithoutWritingIt)
{
    struct Case
    {
        const char* what;
        bool hasPref;
        int pref;
        int storedCurrent;
        int expected;
    };
    const Case cases[] = {
        {"a preference past the four levels", true, 7, 1, 3},
        {"a negative preference", true, -4, 2, 0},
        {"a preference in range", true, 2, 0, 2},
        {"no preference: the stored index", false, 0, 1, 1},
        {"no preference, a stored index past the levels", false, 0, 9, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroyPlayerPrefsStore();
        CreatePlayerPrefsStore();
        if (c.hasPref)
            PlayerPrefs::SetInt(core::string(QualitySettings::kQualityLevelPrefKey), c.pref);
        QualitySetting levels[4];
        QualitySettings* s = Make();
        ASSERT_NE(s, nullptr);
        s->SetLevels(levels, 4, c.storedCurrent);
        s->AwakeFromLoad(0);
        EXPECT_EQ(s->GetCurrentIndex(), c.expected);
        EXPECT_EQ(PlayerPrefs::HasKey(core::string(QualitySettings::kQualityLevelPrefKey)), c.hasPref);
        if (c.hasPref)
        {
            EXPECT_EQ(Pref(), c.pref);
        }
    }
}

TEST_F(QualitySettingsTest, SelectionClampsItsArgumentAndAlwaysStoresThePreference)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    struct Case
    {
        int requested;
        int expected;
    };
    // -5 and 99 clamp; the last two are an increase at the top and a decrease at the bottom.
    const Case cases[] = {{-5, 0}, {99, 5}, {2, 2}, {6, 5}, {-1, 0}};
    for (const Case& c : cases)
    {
        DestroyPlayerPrefsStore();
        CreatePlayerPrefsStore();
        s->SetQualityLevel(c.requested, false);
        EXPECT_EQ(s->GetCurrentIndex(), c.expected) << c.requested;
        EXPECT_EQ(Pref(), c.expected) << c.requested;
    }

    EXPECT_TRUE(s->SetQualityLevelByName(core::string("Medium"), false));
    EXPECT_EQ(s->GetCurrentIndex(), 2);
    EXPECT_EQ(Pref(), 2);
    EXPECT_FALSE(s->SetQualityLevelByName(core::string("medium"), false));
    EXPECT_FALSE(s->SetQualityLevelByName(core::string("Medium "), false));
    EXPECT_EQ(s->GetCurrentIndex(), 2);
    dynamic_array<core::string> names = s->GetLevelNames();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(Str(names[4]), "Very High");
}

TEST_F(QualitySettingsTest, ApplyingALevelPushesTexturesAndTheLODGroupManager)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    s->SetQualityLevel(4, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(GetLODGroupManager()->GetLODBias(), 1.5f);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 0);
    s->SetQualityLevel(0, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_EQ(GetLODGroupManager()->GetLODBias(), 0.3f);

    // The LOD levels the build stripped are never asked for while the world plays.
    s->SetStrippedMaximumLODLevel(3);
    s->SetMaximumLODLevel(1);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 3);
    s->SetMaximumLODLevel(5);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 5);
    SetWorldPlaying(false);
    s->SetMaximumLODLevel(2);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 2);

    // Without a LOD group manager the rest is still applied.
    DestroyLODGroupManager();
    s->SetQualityLevel(2, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 1);
}

TEST_F(QualitySettingsTest, OnlyAChangeOfAntialiasingOrVerticalSyncMakesExpensiveChanges)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    struct Case
    {
        int from;
        int to;
        bool expensive;
        int invalidations;
    };
    const Case cases[] = {
        {1, 4, true, 1},                   // Low -> Very High: antialiasing 0 -> 2, vertical sync 0 -> 1
        {4, 1, true, 1},  {2, 3, true, 0}, // Medium -> High: both 0 and 1
        {1, 4, false, 0},                  // not asked for
        {4, 5, true, 0},  {0, 2, true, 1}, // vertical sync only
    };
    for (const Case& c : cases)
    {
        s->SetQualityLevel(c.from, false);
        m_VR.invalidations = 0;
        s->SetQualityLevel(c.to, c.expensive);
        EXPECT_EQ(m_VR.invalidations, c.invalidations) << c.from << " -> " << c.to;
    }

    // A changed vertical sync asks for them at once; antialiasing alone does not.
    s->SetQualityLevel(0, false);
    m_VR.invalidations = 0;
    s->SetAntiAliasing(4);
    EXPECT_EQ(m_VR.invalidations, 0);
    s->SetVSyncCount(0);
    EXPECT_EQ(m_VR.invalidations, 0);
    s->SetVSyncCount(2);
    EXPECT_EQ(m_VR.invalidations, 1);
    // Without a VR device nothing is asked of one.
    SetVRModuleInterface(nullptr);
    s->SetVSyncCount(1);
    EXPECT_EQ(m_VR.invalidations, 1);
}

TEST_F(QualitySettingsTest, SettersClampOrDeferToTheConsistencyPass)
{
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    const QualitySetting& l = s->GetCurrent();

    s->SetAntiAliasing(3);
    EXPECT_EQ(l.antiAliasing, 2);
    s->SetAntiAliasing(16);
    EXPECT_EQ(l.antiAliasing, 8);
    s->SetShadowCascades(3);
    EXPECT_EQ(l.shadowCascades, 2);
    s->SetShadowCascades(0);
    EXPECT_EQ(l.shadowCascades, 1);
    s->SetShadowCascades(9);
    EXPECT_EQ(l.shadowCascades, 4);
    s->SetLODBias(0.0f);
    EXPECT_EQ(l.lodBias, 0.01f);
    s->SetLODBias(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(l.lodBias, 0.01f);
    s->SetShadows(7);
    EXPECT_EQ(l.shadows, 2);
    s->SetShadowResolution(-1);
    EXPECT_EQ(l.shadowResolution, 0);
    s->SetShadowProjection(5);
    EXPECT_EQ(l.shadowProjection, 1);
    s->SetShadowDistance(-3.0f);
    EXPECT_EQ(l.shadowDistance, 0.0f);
    s->SetShadowNearPlaneOffset(-1.0f);
    EXPECT_EQ(l.shadowNearPlaneOffset, 0.0f);
    s->SetShadowCascade2Split(1.5f);
    EXPECT_EQ(l.shadowCascade2Split, 1.0f);
    Vector3f split(-1.0f, 0.5f, 2.0f);
    s->SetShadowCascade4Split(split);
    EXPECT_EQ(split.x, 0.0f);
    EXPECT_EQ(split.z, 1.0f);
    EXPECT_EQ(l.shadowCascade4Split.y, 0.5f);
    s->SetShadowmaskMode(4);
    EXPECT_EQ(l.shadowmaskMode, 1);
    s->SetAsyncUploadTimeSlice(0);
    EXPECT_EQ(l.asyncUploadTimeSlice, 1);
    s->SetAsyncUploadTimeSlice(40);
    EXPECT_EQ(l.asyncUploadTimeSlice, 33);
    s->SetAsyncUploadBufferSize(1);
    EXPECT_EQ(l.asyncUploadBufferSize, 2);
    s->SetAsyncUploadBufferSize(1000);
    EXPECT_EQ(l.asyncUploadBufferSize, 512);
    s->SetResolutionScalingFixedDPIFactor(0.01f);
    EXPECT_EQ(l.resolutionScalingFixedDPIFactor, 0.1f);
    s->SetResolutionScalingFixedDPIFactor(20.0f);
    EXPECT_EQ(l.resolutionScalingFixedDPIFactor, 10.0f);
    s->SetPixelLightCount(-2);
    EXPECT_EQ(l.pixelLightCount, -2);
    s->SetBlendWeights(3);
    EXPECT_EQ(l.blendWeights, 2);
    s->SetMasterTextureLimit(12);
    EXPECT_EQ(l.textureQuality, 10);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 10);
    s->SetAnisotropicTextures(-1);
    EXPECT_EQ(l.anisotropicTextures, 0);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    s->SetParticleRaycastBudget(-7);
    EXPECT_EQ(l.particleRaycastBudget, -7);
    s->SetSoftParticles(false);
    s->SetSoftVegetation(false);
    s->SetRealtimeReflectionProbes(false);
    s->SetBillboardsFaceCameraPosition(false);
    EXPECT_FALSE(l.softParticles || l.softVegetation || l.realtimeReflectionProbes ||
                 l.billboardsFaceCameraPosition);
    // Only the active level changed.
    EXPECT_EQ(s->GetLevel(4).antiAliasing, 2);
    EXPECT_EQ(s->GetLevel(4).shadowCascades, 2);
}

TEST_F(QualitySettingsTest, TheManagerSlotAndTheActiveShadowDistance)
{
    EXPECT_EQ(GetQualitySettingsPtr(), nullptr);
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    RegisterGlobalGameManager(s);
    EXPECT_EQ(GetQualitySettingsPtr(), s);
    EXPECT_EQ(&GetQualitySettings(), s);
    EXPECT_EQ(GetActiveShadowDistance(), 150.0f);
    s->SetQualityLevel(3, false);
    EXPECT_EQ(GetActiveShadowDistance(), 40.0f);
}

// A device that records the upload slices it is given.
class UploadRecordingDevice final : public NullGfxDevice
{
public:
    void AsyncResourceUpload(int timeSlice, int bufferSize, TextureID stopTextureID) override
    {
        slices.push_back({timeSlice, bufferSize, static_cast<int>(stopTextureID)});
    }
    std::vector<std::vector<int>> slices;
};

TEST_F(QualitySettingsTest, TheLoopsUploadStepSlicesByTheActiveLevel)
{
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    RegisterPlayerLoopCallbacks();
    const PlayerLoopFunction uploadStep = GetPlayerLoopCallbacks().AsyncUploadTimeSlice;
    GetPlayerLoopCallbacks() = saved;
    ASSERT_NE(uploadStep, nullptr);
    UploadRecordingDevice device;
    SetCurrentThreadGfxDevice(&device);
    // Without quality settings there is no slice to give.
    uploadStep();
    EXPECT_TRUE(device.slices.empty());
    QualitySettings* s = MakeReset();
    ASSERT_NE(s, nullptr);
    RegisterGlobalGameManager(s);
    s->SetQualityLevel(1, false);
    s->SetAsyncUploadTimeSlice(7);
    s->SetAsyncUploadBufferSize(16);
    uploadStep();
    s->SetQualityLevel(2, false);
    uploadStep();
    SetCurrentThreadGfxDevice(nullptr);
    const int level2Slice = s->GetLevel(2).asyncUploadTimeSlice;
    const int level2Buffer = s->GetLevel(2).asyncUploadBufferSize;
    EXPECT_EQ(device.slices,
              (std::vector<std::vector<int>>{{7, 16, 0}, {level2Slice, level2Buffer, 0}}));
}
} // namespace
