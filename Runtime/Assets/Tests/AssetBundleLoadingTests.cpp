// Loading a bundle's assets from real serialized files: the load order of a dependency list
// (scripts, then file by file, then by local ID), loading with dependencies through the manager,
// and the lookups by name and managed class, with a fake scripting host that knows which managed
// class stands for which engine class.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Assets/AssetBundleLookup.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/Assets/Tests/FakeManagedClasses.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

namespace
{
using serializedtest::FileDescription;
using serializedtest::ObjectRecord;
using serializedtest::TypeRecord;

constexpr ClassID kTexture2DID = 28;
constexpr ClassID kMeshID = 43;
constexpr ClassID kMonoScriptID = 115;

std::vector<InstanceID> s_Woken;

#define MOXEL_TEST_STAND_IN(Name, id)                                                                        \
    class Name : public Object                                                                               \
    {                                                                                                        \
        MOXEL_DECLARE_CORE_OBJECT_CLASS(Name, Object, id)                                                    \
        explicit Name(MemLabelIdentifier label) : Object(label) {}                                           \
        void AwakeFromLoad(int) override { s_Woken.push_back(GetInstanceID()); }                             \
    };
MOXEL_TEST_STAND_IN(TextureStandIn, 28)
MOXEL_TEST_STAND_IN(MeshStandIn, 43)
MOXEL_TEST_STAND_IN(ScriptStandIn, 115)

using managedtest::FakeClass;
using managedtest::Ptr;

// Managed classes: Object, with Texture2D, Mesh and MonoScript below it.
FakeClass s_ObjectClass{nullptr, 2};
FakeClass s_TextureClass{&s_ObjectClass, kTexture2DID};
FakeClass s_MeshClass{&s_ObjectClass, kMeshID};
FakeClass s_ScriptClass{&s_ObjectClass, kMonoScriptID};

class BundleLoadingTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterAssetBundleFactory());
        ASSERT_TRUE(AttachCoreClassFactory(kTexture2DID, &ProduceClassObject<TextureStandIn>,
                                           sizeof(TextureStandIn)));
        ASSERT_TRUE(AttachCoreClassFactory(kMeshID, &ProduceClassObject<MeshStandIn>, sizeof(MeshStandIn)));
        ASSERT_TRUE(
            AttachCoreClassFactory(kMonoScriptID, &ProduceClassObject<ScriptStandIn>, sizeof(ScriptStandIn)));
        RegisterAllClasses();
    }
    void SetUp() override
    {
        s_Woken.clear();
        PersistentManagerTest::SetUp();
        CreateAssetBundleManager();
        SetComponentScriptingBridge(&m_Host);
        SetAssetStoredTypeQuery(&StoredTypesFromPersistentManager);
    }
    void TearDown() override
    {
        SetAssetStoredTypeQuery(nullptr);
        SetComponentScriptingBridge(nullptr);
        for (InstanceID id : m_IDs)
        {
            const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
            if (found != GetInstanceIdMap()->end() && found->value != nullptr)
                DeleteObject(found->value);
        }
        for (AssetBundle* bundle : m_Bundles)
        {
            GetAssetBundleManager()->UnregisterAssetBundle(bundle);
            DeleteObject(bundle);
        }
        DestroyAssetBundleManager();
        PersistentManagerTest::TearDown();
        for (ClassID id : {ClassID(142), kTexture2DID, kMeshID, kMonoScriptID})
            AttachCoreClassFactory(id, nullptr, 0);
    }

    // A file of stand-ins (nothing stored in them) at the given local IDs; the file's table lists
    // them in ascending order, as files do.
    void WriteObjects(const std::string& path, std::vector<std::pair<std::int64_t, ClassID>> objects)
    {
        std::sort(objects.begin(), objects.end());
        FileDescription file;
        file.typeTrees = false;
        for (ClassID classID : {kTexture2DID, kMeshID, kMonoScriptID})
        {
            TypeRecord type;
            type.classID = classID;
            file.types.push_back(type);
        }
        for (const auto& [local, classID] : objects)
        {
            ObjectRecord record;
            record.localIdentifier = local;
            record.type = classID == kTexture2DID ? 0 : classID == kMeshID ? 1 : 2;
            record.classID = static_cast<std::int16_t>(classID);
            file.objects.push_back(record);
        }
        WriteFile(path, file);
    }
    InstanceID IDOf(const std::string& path, std::int64_t local)
    {
        const InstanceID id = m_Manager->PathAndLocalIDToInstanceID(core::string(path.c_str()), local);
        m_IDs.push_back(id);
        return id;
    }
    AssetBundle* Bundle(const bundletest::Description& description)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(
            ProduceObject(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (bundle == nullptr)
            return nullptr;
        m_Bundles.push_back(bundle);
        EXPECT_FALSE(bundletest::ReadStream(*bundle, bundletest::Encode(description)).outOfBounds);
        GetAssetBundleManager()->RegisterAssetBundle(bundle);
        return bundle;
    }
    static bool Loaded(InstanceID id)
    {
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
        return found != GetInstanceIdMap()->end() && found->value != nullptr;
    }
    static std::vector<InstanceID> IDsOf(const dynamic_array<Object*>& objects)
    {
        std::vector<InstanceID> out;
        for (Object* object : objects)
            out.push_back(object->GetInstanceID());
        return out;
    }

    managedtest::FakeClassHost m_Host{&s_ObjectClass, &s_TextureClass, &s_MeshClass, &s_ScriptClass};
    std::vector<InstanceID> m_IDs;
    std::vector<AssetBundle*> m_Bundles;
};

TEST_F(BundleLoadingTest, LoadOrderPutsScriptsFirstThenFilesThenLocalIDs)
{
    WriteObjects("a.assets", {{5, kTexture2DID}, {2, kMeshID}, {9, kMonoScriptID}, {-4, kTexture2DID}});
    WriteObjects("b.assets", {{1, kTexture2DID}, {3, kMonoScriptID}});
    const int first = Index("a.assets");
    ASSERT_LT(first, Index("b.assets"));
    const InstanceID a5 = IDOf("a.assets", 5), a2 = IDOf("a.assets", 2), a9 = IDOf("a.assets", 9),
                     aMinus4 = IDOf("a.assets", -4), b1 = IDOf("b.assets", 1), b3 = IDOf("b.assets", 3);
    const InstanceID unknown = 1 << 28; // no file knows it

    dynamic_array<InstanceID> list(kMemTempAlloc);
    for (InstanceID id : {b1, a5, unknown, b3, a2, aMinus4, a9})
        list.push_back(id);
    dynamic_array<InstanceID> scripts(list);
    GetAssetBundleManager()->SortForLoading(list, false);
    EXPECT_EQ(bundletest::IDs(list), (std::vector<InstanceID>{a9, b3, unknown, aMinus4, a2, a5, b1}));
    GetAssetBundleManager()->SortForLoading(scripts, true);
    EXPECT_EQ(bundletest::IDs(scripts), (std::vector<InstanceID>{a9, b3}));
    EXPECT_TRUE(s_Woken.empty()) << "sorting loads nothing";
}

TEST_F(BundleLoadingTest, AssetsLoadWithDependenciesFromTheirOwnAndDependencyBundles)
{
    WriteObjects("a.assets", {{1, kMeshID}, {2, kTexture2DID}, {3, kMonoScriptID}});
    WriteObjects("b.assets", {{1, kTexture2DID}, {2, kMonoScriptID}});
    const InstanceID mesh = IDOf("a.assets", 1), texture = IDOf("a.assets", 2), script = IDOf("a.assets", 3),
                     otherTexture = IDOf("b.assets", 1), otherScript = IDOf("b.assets", 2);
    bundletest::Description other;
    other.bundleName = "other";
    other.dependencies = {"main"}; // a cycle back
    other.preloadTable = {otherTexture, otherScript, mesh};
    other.container = {{"assets/other.png", 0, 3, otherTexture}};
    bundletest::Description main;
    main.bundleName = "main";
    main.dependencies = {"other"};
    main.preloadTable = {mesh, texture, script, otherTexture};
    main.container = {{"assets/mesh.asset", 0, 4, mesh}, {"assets/tex.png", 1, 1, texture}};
    main.mainAsset = {"", 0, 4, mesh};
    ASSERT_NE(Bundle(other), nullptr);
    AssetBundle* bundle = Bundle(main);
    ASSERT_NE(bundle, nullptr);

    // The main asset's list reaches the other bundle's: scripts load first, then file by file.
    Object* loaded = GetMainAsset(*bundle);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), mesh);
    EXPECT_EQ(s_Woken, (std::vector<InstanceID>{script, otherScript, mesh, texture, otherTexture}));

    // Everything is in memory: nothing loads again.
    s_Woken.clear();
    EXPECT_EQ(GetMainAsset(*bundle), loaded);
    EXPECT_TRUE(s_Woken.empty());
}

TEST_F(BundleLoadingTest, LookupsFilterByManagedClassBeforeLoading)
{
    WriteObjects("a.assets",
                 {{1, kMeshID}, {2, kTexture2DID}, {3, kTexture2DID}, {4, kMeshID}, {5, kTexture2DID}});
    const InstanceID mesh = IDOf("a.assets", 1), texture = IDOf("a.assets", 2), second = IDOf("a.assets", 3),
                     meshDependency = IDOf("a.assets", 4), textureDependency = IDOf("a.assets", 5);
    bundletest::Description d;
    d.bundleName = "lookups";
    d.preloadTable = {meshDependency, textureDependency};
    // Two entries under one key, a mesh first; a texture under its own path.
    d.container = {
        {"assets/hero", 0, 1, mesh}, {"assets/hero", 1, 1, texture}, {"assets/b/tex.png", 0, 0, second}};
    AssetBundle* bundle = Bundle(d);
    ASSERT_NE(bundle, nullptr);

    struct Case
    {
        const char* name;
        FakeClass* klass;
        std::vector<InstanceID> expected;
    };
    // LoadAsset: the first entry of the name whose class matches.
    const Case firsts[] = {
        {"Assets\\HERO", &s_TextureClass, {texture}},
        {"assets/hero", &s_MeshClass, {mesh}},
        {"tex", &s_ObjectClass, {second}},
        {"b/tex.png", &s_TextureClass, {}}, // a '/' without a full key
        {"", &s_ObjectClass, {}},           // only the empty key
        {"assets/hero", &s_ScriptClass, {}},
    };
    for (const Case& test : firsts)
    {
        SCOPED_TRACE(test.name);
        Object* object = LoadAsset(*bundle, core::string(test.name), Ptr(*test.klass));
        EXPECT_EQ(object != nullptr ? std::vector<InstanceID>{object->GetInstanceID()}
                                    : std::vector<InstanceID>(),
                  test.expected);
    }
    // The first texture request loaded the range's mesh too, without its list; the mesh request
    // then found the mesh in memory, so its list counted as already loaded and was not loaded.
    EXPECT_TRUE(Loaded(textureDependency));
    EXPECT_FALSE(Loaded(meshDependency));

    const Case all[] = {
        {"", &s_TextureClass, {second, texture}}, // key order: assets/b/... first
        {"", &s_ObjectClass, {second, mesh, texture}},
        {"hero", &s_ObjectClass, {mesh, texture}},
        {"nothing", &s_ObjectClass, {}},
    };
    for (const Case& test : all)
    {
        SCOPED_TRACE(test.name);
        dynamic_array<Object*> objects(kMemTempAlloc);
        LoadAssetWithSubAssets(*bundle, core::string(test.name), Ptr(*test.klass), objects);
        EXPECT_EQ(IDsOf(objects), test.expected);
    }

    Object* derived =
        GetFirstObjectDerivedFrom(*bundle, core::string("hero"), GetCoreClassType(kTexture2DID));
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->GetInstanceID(), texture);
    EXPECT_EQ(GetFirstObjectDerivedFrom(*bundle, core::string("tex"), GetCoreClassType(kMeshID)), nullptr);
    EXPECT_EQ(GetMainAsset(*bundle), nullptr) << "no main asset";
}

TEST_F(BundleLoadingTest, ATypeFilterLoadsNoPreloadListOfOtherClasses)
{
    WriteObjects("a.assets", {{1, kMeshID}, {2, kTexture2DID}, {3, kMeshID}, {4, kTexture2DID}});
    const InstanceID mesh = IDOf("a.assets", 1), texture = IDOf("a.assets", 2),
                     meshDependency = IDOf("a.assets", 3), textureDependency = IDOf("a.assets", 4);
    bundletest::Description d;
    d.bundleName = "filter";
    d.preloadTable = {meshDependency, textureDependency};
    d.container = {{"mesh", 0, 1, mesh}, {"tex", 1, 1, texture}};
    AssetBundle* bundle = Bundle(d);
    ASSERT_NE(bundle, nullptr);

    dynamic_array<InstanceID> toLoad(kMemTempAlloc), alreadyLoaded(kMemTempAlloc), assets(kMemTempAlloc);
    CollectAssetsOfType(*bundle, bundle->GetAllAssetsRange(), Ptr(s_TextureClass), false, toLoad,
                        alreadyLoaded, assets);
    EXPECT_EQ(bundletest::IDs(assets), (std::vector<InstanceID>{texture}));
    EXPECT_EQ(bundletest::IDs(toLoad), (std::vector<InstanceID>{textureDependency}));
    EXPECT_TRUE(alreadyLoaded.empty());

    dynamic_array<Object*> objects(kMemTempAlloc);
    LoadAssetWithSubAssets(*bundle, core::string(), Ptr(s_TextureClass), objects);
    EXPECT_EQ(IDsOf(objects), (std::vector<InstanceID>{texture}));
    EXPECT_TRUE(Loaded(textureDependency));
    EXPECT_FALSE(Loaded(meshDependency)) << "the mesh's preload list is never read";

    // Once the texture is in memory its list is reported as already loaded.
    toLoad.clear();
    assets.clear();
    CollectAssetsOfType(*bundle, bundle->GetAllAssetsRange(), Ptr(s_TextureClass), true, toLoad,
                        alreadyLoaded, assets);
    EXPECT_TRUE(toLoad.empty());
    EXPECT_EQ(bundletest::IDs(alreadyLoaded), (std::vector<InstanceID>{textureDependency}));
}
TEST_F(BundleLoadingTest, SceneFilesAreNamedInTheArchiveOfTheirBundle)
{
    const std::string path = (m_Folder / "scenes.bundle").c_str();
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), true));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 4096));
        ASSERT_TRUE(writer.AddNodeWithData("CAB-0123", kArchiveNodeSerializedFile, "data", 4));
        ASSERT_TRUE(writer.AddNodeWithData("CAB-0123.sharedAssets", kArchiveNodeSerializedFile, "more", 4));
        std::uint32_t crc = 0;
        ASSERT_TRUE(writer.Finish(&crc));
    }
    ArchiveStorageReader archive(kMemFile);
    ASSERT_EQ(archive.ReadHeaderFromPath(path.c_str(), 0), 0);
    bundletest::Description d;
    d.bundleName = "scenes";
    d.streamedScenes = true;
    d.container = {{"Assets/Scenes/Level1.moxel", 0, 0, 0}};
    AssetBundle* bundle = Bundle(d);
    ASSERT_NE(bundle, nullptr);
    bundle->SetArchiveStorage(&archive);

    // The file name comes from the scene the bundle lists, the folder from the archive's first node.
    const struct
    {
        const char* input;
        const char* sceneFile;
    } cases[] = {
        {"Assets/Scenes/Level1.moxel", "archive:/CAB-0123/BuildPlayer-Level1"},
        {"Scenes/Level1", "archive:/CAB-0123/BuildPlayer-Level1"},
        {"Level1", "archive:/CAB-0123/BuildPlayer-Level1"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.input);
        core::string scenePath, sceneFile;
        ASSERT_TRUE(
            GetAssetBundleManager()->ResolveSceneFile(core::string(test.input), scenePath, sceneFile));
        EXPECT_STREQ(scenePath.c_str(), "Assets/Scenes/Level1.moxel");
        EXPECT_STREQ(sceneFile.c_str(), test.sceneFile);
    }
    core::string scenePath, sceneFile;
    EXPECT_FALSE(GetAssetBundleManager()->ResolveSceneFile(core::string("Level2"), scenePath, sceneFile));
    bundle->SetArchiveStorage(nullptr);
    archive.Close();
}
} // namespace
