// The mesh filter: handing its mesh to the sibling mesh renderer when set, when components are added,
// after loading and when destroyed, the change message, and its stored form with the old field name.

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/Tests/MeshRendererTestFixture.h"

using namespace rendertest;

namespace
{
class MeshFilterTest : public MeshRendererTest
{
protected:
    // A game object with a transform, a listener and the named components.
    GameObject* MakeListened(const char* first, const char* second = nullptr)
    {
        GameObject* go = Make("Filtered", "FilterListener");
        if (go == nullptr)
            return nullptr;
        for (const char* name : {first, second})
        {
            if (name != nullptr)
            {
                EXPECT_NE(AddComponent(*go, name, nullptr), nullptr) << name;
            }
        }
        return go;
    }
    static int Heard(GameObject& go) { return go.QueryComponent<FilterListener>()->m_Heard; }
};
} // namespace

TEST_F(MeshFilterTest, SettingTheMeshHandsItToTheRendererEveryTime)
{
    GameObject* go = MakeListened("MeshFilter", "MeshRenderer");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(go != nullptr && mesh != nullptr);
    auto* filter = go->QueryComponent<MeshFilter>();
    auto* renderer = go->QueryComponent<MeshRenderer>();
    const int before = Heard(*go);

    filter->SetSharedMeshObject(mesh);
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(Heard(*go), before + 1);

    // The same mesh again is still handed over (here the renderer was given another meanwhile).
    renderer->SetSharedMesh(0);
    filter->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(Heard(*go), before + 2);

    filter->SetSharedMeshObject(nullptr);
    EXPECT_EQ(filter->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(Heard(*go), before + 3);
}

TEST_F(MeshFilterTest, ARendererAddedAfterTheFilterShowsTheFiltersMesh)
{
    GameObject* go = MakeListened("MeshFilter");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(go != nullptr && mesh != nullptr);
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    const int before = Heard(*go);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, "MeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(Heard(*go), before + 1);

    // Any other addition announces the filter again, the renderer keeping its mesh.
    core::string error;
    ASSERT_NE(AddComponent(*go, "BoxRenderer", &error), nullptr) << error.c_str();
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(Heard(*go), before + 2);
}

TEST_F(MeshFilterTest, DestroyingTheFilterTakesTheMeshAwayFromTheRenderer)
{
    for (bool rendererHasMesh : {true, false})
    {
        GameObject* go = MakeListened("MeshFilter", "MeshRenderer");
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(go != nullptr && mesh != nullptr);
        auto* filter = go->QueryComponent<MeshFilter>();
        auto* renderer = go->QueryComponent<MeshRenderer>();
        filter->SetSharedMesh(mesh->GetInstanceID());
        if (!rendererHasMesh)
            renderer->SetSharedMesh(0);
        const int before = Heard(*go);
        DestroyObjectChecked(filter, false);
        EXPECT_EQ(go->QueryComponent<MeshFilter>(), nullptr);
        EXPECT_EQ(renderer->GetSharedMeshID(), 0) << rendererHasMesh;
        EXPECT_EQ(renderer->GetCachedMesh(), nullptr) << rendererHasMesh;
        EXPECT_EQ(Heard(*go), before + 1) << "the message either way";
    }
}

TEST_F(MeshFilterTest, AFilterWithoutGameObjectOnlyStoresItsMesh)
{
    Mesh* mesh = MakeMesh();
    auto* filter = static_cast<MeshFilter*>(
        ProduceObject(TypeOf<MeshFilter>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(mesh != nullptr && filter != nullptr);
    filter->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    filter->AssignMeshToRenderer();
    filter->WillDestroyComponent();
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    DeleteObject(filter);
}

TEST_F(MeshFilterTest, ALoadedFilterHandsItsMeshOverWhenWoken)
{
    GameObject* go = MakeListened("MeshFilter", "MeshRenderer");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(go != nullptr && mesh != nullptr);
    auto* filter = go->QueryComponent<MeshFilter>();
    auto* renderer = go->QueryComponent<MeshRenderer>();

    const TestBytes stored = StreamBytes().Link(go->GetInstanceID()).Link(mesh->GetInstanceID()).Bytes();
    const TestReadResult read = ReadObjectStream(*filter, stored);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, stored.size());
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr) << "reading alone tells nobody";
    const int before = Heard(*go);
    filter->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(Heard(*go), before + 1);
    EXPECT_EQ(WriteObjectStream(*filter), stored);

    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*filter, tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:MeshFilter:0:24\n"
                                      "  m_GameObject:PPtr<GameObject>:65:12\n"
                                      "    m_FileID:int:65:4\n"
                                      "    m_PathID:SInt64:65:8\n"
                                      "  m_Mesh:PPtr<Mesh>:0:12\n"
                                      "    m_FileID:int:1:4\n"
                                      "    m_PathID:SInt64:1:8\n");
}

TEST_F(MeshFilterTest, DataStoredUnderTheOldFieldNameLoadsTheMesh)
{
    GameObject* go = MakeListened("MeshFilter");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(go != nullptr && mesh != nullptr);
    auto* filter = go->QueryComponent<MeshFilter>();
    // The older layout: the same reference stored as "m_LodMesh".
    TypeTree older(kMemTempAlloc);
    {
        TypeTreeBuilder builder(older, kNoTransferFlags, filter, filter->GetTypeInfo()->size);
        builder.BeginTransfer("Base", "MeshFilter", filter, kNoMetaFlags);
        filter->Component::VirtualTransferTypeTree(builder);
        PPtr<Object> reference;
        builder.TransferWithTypeString(reference, "m_LodMesh", "PPtr<Mesh>");
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    const TestBytes stored = StreamBytes().Link(go->GetInstanceID()).Link(mesh->GetInstanceID()).Bytes();
    const ObjectSafeReadResult read = SafeReadObjectStream(*filter, older, stored);
    EXPECT_TRUE(read.begun);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
}

TEST_F(MeshFilterTest, TheInstantiatedMeshIsAPrivateCopyMadeOnce)
{
    GameObject* go = MakeListened("MeshFilter", "MeshRenderer");
    Mesh* shared = MakeMesh();
    ASSERT_TRUE(go != nullptr && shared != nullptr);
    shared->SetName("Rock");
    auto* filter = go->QueryComponent<MeshFilter>();
    auto* renderer = go->QueryComponent<MeshRenderer>();
    filter->SetSharedMeshObject(shared);
    const int before = Heard(*go);

    const bool wasPlaying = IsWorldPlaying();
    SetWorldPlaying(true);
    Mesh* copy = filter->GetInstantiatedMesh();
    ASSERT_NE(copy, nullptr);
    m_Meshes.push_back(copy->GetInstanceID());
    EXPECT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetOwnerID(), filter->GetInstanceID());
    EXPECT_EQ(copy->GetVertexCount(), shared->GetVertexCount());
    EXPECT_EQ(copy->GetSubMeshCount(), 2u);
    EXPECT_EQ(filter->GetSharedMeshID(), copy->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), copy) << "the renderer draws the copy";
    EXPECT_EQ(Heard(*go), before + 1);

    EXPECT_EQ(filter->GetInstantiatedMesh(), copy) << "the second call returns the same copy";
    EXPECT_EQ(Heard(*go), before + 1) << "and announces nothing";
    SetWorldPlaying(wasPlaying);
}

TEST_F(MeshFilterTest, OutsidePlayTheCopyIsReportedAndAnEmptyFilterGetsANewMesh)
{
    GameObject* go = MakeListened("MeshFilter");
    ASSERT_NE(go, nullptr);
    auto* filter = go->QueryComponent<MeshFilter>();
    const bool wasPlaying = IsWorldPlaying();
    SetWorldPlaying(false);
    LogCapture log;
    Mesh* made = filter->GetInstantiatedMesh();
    ASSERT_NE(made, nullptr);
    m_Meshes.push_back(made->GetInstanceID());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This "
                                        "will leak meshes. Please use MeshFilter.sharedMesh instead.");
    EXPECT_EQ(log.Entries()[0].instanceID, filter->GetInstanceID());
    EXPECT_STREQ(made->GetName(), "Filtered") << "named after its owner";
    EXPECT_EQ(made->GetVertexCount(), 0u);
    EXPECT_EQ(made->GetOwnerID(), filter->GetInstanceID());
    EXPECT_EQ(filter->GetSharedMeshID(), made->GetInstanceID());
    SetWorldPlaying(wasPlaying);
}
