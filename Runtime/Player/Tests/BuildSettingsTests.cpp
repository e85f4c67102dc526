#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/BuildVersion.h"

namespace
{
constexpr ClassID kBuildSettingsClassID = 141;
constexpr ClassID kTransformClassID = 4;

Hash128 HashOf(std::uint64_t first, std::uint64_t second)
{
    Hash128 hash;
    hash.u64[0] = first;
    hash.u64[1] = second;
    return hash;
}

class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRenamedFieldMap();
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(BuildSettings::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
    }

    void TearDown() override
    {
        for (BuildSettings* settings : m_Made)
            DeleteObject(settings);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(kBuildSettingsClassID, nullptr, 0);
        ClearTypeConverters();
        CleanupTypeConverterTable();
        CleanupRenamedFieldMap();
    }

    BuildSettings* Make()
    {
        auto* settings = static_cast<BuildSettings*>(
            ProduceObject(TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
        if (settings != nullptr)
            m_Made.push_back(settings);
        return settings;
    }

    static void Fill(BuildSettings& s, const char* version = "2031.4.2f7")
    {
        s.scenes.push_back(core::string("Assets/Levels/Forest.moxel"));
        s.scenes.push_back(core::string("Assets/Forest.moxel"));
        s.preloadedPlugins.push_back(core::string("Audio"));
        s.buildTags.push_back(core::string("demo"));
        s.buildTags.push_back(core::string("x"));
        s.buildGUID = GUID(0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u);
        s.enableDynamicBatching = false;
        s.hasSoftShadows = false;
        s.hasClusterRendering = true;
        s.m_Version = version;
        s.m_AuthToken = "token";
        dynamic_array<BuildSettings::RuntimeClassHash> classes(kMemTempAlloc);
        classes.push_back({GetCoreClassType(kTransformClassID), HashOf(7, 8)});
        classes.push_back({nullptr, HashOf(1, 2)});
        s.SetRuntimeClassHashes(classes);
        dynamic_array<BuildSettings::ScriptHash> scripts(kMemTempAlloc);
        scripts.push_back({HashOf(9, 9), HashOf(3, 4)});
        s.SetScriptHashes(scripts);
        s.m_GraphicsAPIs.push_back(17);
        s.m_GraphicsAPIs.push_back(21);
    }

    // Fill's values, written field by field in the stored order.
    static TestBytes StoredForm(bool bigEndian, const char* version = "2031.4.2f7", std::int32_t classID = 4)
    {
        StreamBytes b(bigEndian);
        b.I32(2).Str("Assets/Levels/Forest.moxel").Str("Assets/Forest.moxel").Align();
        b.I32(1).Str("Audio").Align();
        b.I32(0).Align();
        b.I32(2).Str("demo").Str("x").Align();
        b.U32(0x01020304u).U32(0x05060708u).U32(0x090A0B0Cu).U32(0x0D0E0F10u);
        // hasShadows, hasSoftShadows, hasLocalLightShadows, enableDynamicBatching, isDebugBuild,
        // usesOnMouseEvents, hasClusterRendering.
        b.U8(1).U8(0).U8(1).U8(0).U8(1).U8(1).U8(1).Align();
        b.Str(version).Str("token");
        // The class hashes: the entry without type sorts first (by address), its ClassID is -1.
        b.I32(2).I32(-1);
        AppendHash(b, 1, 2);
        b.I32(classID);
        AppendHash(b, 7, 8);
        b.I32(1);
        AppendHash(b, 9, 9);
        AppendHash(b, 3, 4);
        b.I32(2).I32(17).I32(21).Align();
        return b.Bytes();
    }

    // The 16 bytes of the hash in memory order: the same in either byte order.
    static void AppendHash(StreamBytes& b, std::uint64_t first, std::uint64_t second)
    {
        for (std::uint64_t half : {first, second})
            for (int i = 0; i < 8; ++i)
                b.U8(static_cast<std::uint8_t>(half >> (8 * i)));
    }

    std::vector<BuildSettings*> m_Made;
};

TEST_F(BuildSettingsTest, ConstructedSettingsHoldTheDefaults)
{
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTypeInfo()->classID, kBuildSettingsClassID);
    EXPECT_EQ(s->m_Version, "1.6.0");
    EXPECT_TRUE(s->enableDynamicBatching && s->hasShadows && s->hasSoftShadows && s->hasLocalLightShadows);
    EXPECT_TRUE(s->isDebugBuild && s->usesOnMouseEvents);
    EXPECT_FALSE(s->hasClusterRendering);
    EXPECT_EQ(s->GetSceneCount(), 0);
    EXPECT_EQ(s->GetSceneIndex(core::string("")), -1);
}

TEST_F(BuildSettingsTest, ClusterCodeBelowThePlayerSeesTheClusterRenderingFlag)
{
    EXPECT_FALSE(IsClusterRenderingEnabled()) << "no settings in the slot";
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(SetManagerPtrInContext(kBuildSettingsIndex, s));
    EXPECT_FALSE(IsClusterRenderingEnabled());
    s->hasClusterRendering = true;
    EXPECT_TRUE(IsClusterRenderingEnabled());
    SetManagerPtrInContext(kBuildSettingsIndex, nullptr);
}

TEST_F(BuildSettingsTest, ScenesAreFoundByNamePathAndRelativeNameIgnoringCase)
{
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    const struct
    {
        const char* query;
        int index;
    } cases[] = {
        {"forest", 0},
        {"Forest", 0},
        {"Assets/Forest.moxel", 1},
        {"assets/levels/forest.MOXEL", 0},
        {"LEVELS/FOREST", 0},
        // The relative name has no extension.
        {"Levels/Forest.moxel", -1},
        {"Forest.moxel", -1},
        {"Fores", -1},
        {"", -1},
        {"Desert", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(s->GetSceneIndex(core::string(c.query)), c.index) << c.query;
        const std::string expectedLevel = c.index >= 0 ? "level" + std::to_string(c.index) : "";
        EXPECT_EQ(s->GetLevelFileNameForScene(core::string(c.query)).c_str(), expectedLevel) << c.query;
    }
    EXPECT_EQ(s->GetSceneName(0), "Forest");
    EXPECT_EQ(s->GetScenePath(1), "Assets/Forest.moxel");
    EXPECT_EQ(s->GetSceneName(2), "");
    EXPECT_EQ(s->GetScenePath(-1), "");
}

TEST_F(BuildSettingsTest, AnUnknownSceneIsReportedByTheLoggingLookup)
{
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    LogCapture capture;
    EXPECT_EQ(s->GetSceneIndexOrLog(core::string("Desert")), -1);
    EXPECT_EQ(s->GetSceneIndexOrLog(core::string("Forest")), 0);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Level Desert couldn't be found because it has not been added to the build settings.\nTo add a "
              "level to the build settings use the menu File->Build Settings...");
    EXPECT_EQ(entries[0].logType, kLogTypeError);
}

TEST_F(BuildSettingsTest, LevelFileNamesFollowTheScenesOnWake)
{
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    for (const char* scene : {"Assets/A.moxel", "Assets/B.moxel", "Assets/C.moxel"})
        s->scenes.push_back(core::string(scene));
    s->levelFileNames.push_back(core::string("stale"));
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(s->levelFileNames.size(), 3u);
    EXPECT_EQ(s->GetLevelFileName(0), "level0");
    EXPECT_EQ(s->GetLevelFileName(2), "level2");
    EXPECT_EQ(s->GetLevelFileName(3), "");
    EXPECT_EQ(s->GetLevelFileName(-1), "");
    s->scenes.resize(1);
    s->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(s->levelFileNames.size(), 1u);
}

TEST(BuildSettingsScenePaths, ConvertBetweenNamesAndPaths)
{
    const struct
    {
        const char* path;
        const char* relative;
    } relative[] = {
        {"Assets/Levels/Forest.moxel", "Levels/Forest"},
        {"assets/Forest.moxel", "Forest"},
        {"Other/Forest.moxel", "Other/Forest"},
        {"Assets/Levels.v2/Forest", "Levels.v2/Forest"},
        {"Asset", "Asset"},
    };
    for (const auto& c : relative)
        EXPECT_EQ(ConvertScenePathToRelativeName(core::string(c.path)), c.relative) << c.path;
    const struct
    {
        const char* name;
        const char* path;
    } paths[] = {
        {"Forest", "Assets/Forest.moxel"},
        {"Levels/Forest", "Assets/Levels/Forest.moxel"},
        {"assets/x.MOXEL", "assets/x.MOXEL"},
        {"Assets/x", "Assets/x.moxel"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(ConvertSceneNameToPath(core::string(c.name)), c.path) << c.name;
}

TEST_F(BuildSettingsTest, StoredFormIsTheFieldsInStoredOrder)
{
    BuildSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    EXPECT_EQ(WriteObjectStream(*s), StoredForm(false));
}

TEST_F(BuildSettingsTest, BothByteOrdersReadTheSameValues)
{
    BuildSettings* original = Make();
    ASSERT_NE(original, nullptr);
    Fill(*original);
    const TestBytes expected = WriteObjectStream(*original);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        BuildSettings* read = Make();
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = StoredForm(bigEndian);
        const TestReadResult result =
            bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes, kTransferSwapEndianess)
                      : ReadObjectStream(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_FALSE(read->IsIncompatibleData());
        EXPECT_EQ(WriteObjectStream(*read), expected);
        EXPECT_EQ(read->buildGUID.data[2], 0x090A0B0Cu);
        EXPECT_EQ(read->GetRuntimeClassHash(GetCoreClassType(kTransformClassID)), HashOf(7, 8));
        EXPECT_EQ(read->GetRuntimeClassHash(nullptr), HashOf(1, 2));
        EXPECT_EQ(read->GetScriptHash(HashOf(9, 9)), HashOf(3, 4));
        ASSERT_EQ(read->m_GraphicsAPIs.size(), 2u);
        EXPECT_EQ(read->m_GraphicsAPIs[1], 21);
    }
}

TEST_F(BuildSettingsTest, DataOlderThanTheOldestSupportedVersionIsRefused)
{
    const struct
    {
        const char* version;
        bool incompatible;
    } cases[] = {
        {"5.0.0a1", false},  {"4.7.2f1", true},     {"5.6.0", false}, {"5.0.0", false},
        {"4.99.99p9", true}, {"2031.1.0f1", false}, {"", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        BuildSettings* read = Make();
        ASSERT_NE(read, nullptr);
        LogCapture capture;
        ReadObjectStream(*read, StoredForm(false, c.version));
        EXPECT_EQ(read->IsIncompatibleData(), c.incompatible);
        bool reported = false;
        for (const LogCapture::Entry& entry : capture.Entries())
            reported = reported || entry.message == "Incompatible build settings.";
        EXPECT_EQ(reported, c.incompatible);
        // The fields after the version are read only from data that can be read.
        EXPECT_EQ(read->m_GraphicsAPIs.size(), c.incompatible ? 0u : 2u);
    }
}

TEST_F(BuildSettingsTest, AClassThisBuildLacksKeepsItsHashUnderAPlaceholder)
{
    BuildSettings* read = Make();
    ASSERT_NE(read, nullptr);
    constexpr ClassID kUnknownClassID = 987654;
    ReadObjectStream(*read, StoredForm(false, "2031.4.2f7", kUnknownClassID));
    const TypeInfo* placeholder = GetUnregisteredTypeForClassID(kUnknownClassID);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(read->GetRuntimeClassHash(placeholder), HashOf(7, 8));
    EXPECT_EQ(read->GetRuntimeClassHash(GetCoreClassType(kTransformClassID)), Hash128());
    // Written back under its own ClassID.
    EXPECT_EQ(WriteObjectStream(*read), StoredForm(false, "2031.4.2f7", kUnknownClassID));
}

TEST_F(BuildSettingsTest, TypeTreeAndSafeReadAgreeWithTheStream)
{
    BuildSettings* original = Make();
    ASSERT_NE(original, nullptr);
    Fill(*original);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*original, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 2);
    EXPECT_STREQ(root.FindChildByPath("scenes").Type(), "vector");
    EXPECT_STREQ(root.FindChildByPath("buildGUID").Type(), "GUID");
    EXPECT_STREQ(root.FindChildByPath("runtimeClassHashes").Type(), "map");
    EXPECT_STREQ(root.FindChildByPath("scriptHashes").Type(), "map");
    EXPECT_STREQ(root.FindChildByPath("m_Version").Type(), "string");
    EXPECT_TRUE(root.FindChildByPath("levelFileNames").IsNull()) << "never stored";
    const TestBytes bytes = WriteObjectStream(*original);
    BuildSettings* read = Make();
    ASSERT_NE(read, nullptr);
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

TEST_F(BuildSettingsTest, TruncatedOrLyingDataEndsEmptyWithoutAHugeAllocation)
{
    const TestBytes whole = StoredForm(false);
    struct Case
    {
        const char* what;
        TestBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the scenes", TestBytes(whole.begin(), whole.begin() + 20)});
    cases.push_back({"cut in the hashes", TestBytes(whole.begin(), whole.end() - 40)});
    TestBytes lyingScenes = whole;
    // The scene count claims two billion entries.
    lyingScenes[0] = 0xFF;
    lyingScenes[1] = 0xFF;
    lyingScenes[2] = 0xFF;
    lyingScenes[3] = 0x7F;
    cases.push_back({"scene count past the data", lyingScenes});
    TestBytes negativeString = whole;
    // The first scene's length is negative.
    negativeString[4] = 0xF0;
    negativeString[7] = 0xFF;
    cases.push_back({"negative string length", negativeString});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuildSettings* read = Make();
        ASSERT_NE(read, nullptr);
        LogCapture capture;
        const TestReadResult result = ReadObjectStream(*read, c.bytes);
        EXPECT_TRUE(result.outOfBounds);
        EXPECT_LE(read->scenes.size(), 2u);
        EXPECT_LE(read->GetRuntimeClassHashes().size(), 2u);
    }
}
} // namespace

namespace
{
TEST_F(BuildSettingsTest, DataWrittenByThisBuildIsReadable)
{
    BuildSettings* read = Make();
    ASSERT_NE(read, nullptr);
    ReadObjectStream(*read, StoredForm(false, GetShortBuildVersion()));
    EXPECT_FALSE(read->IsIncompatibleData()) << GetShortBuildVersion();
}
} // namespace
