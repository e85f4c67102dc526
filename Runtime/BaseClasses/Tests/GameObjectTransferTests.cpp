#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace gotest
{
namespace
{
// Files name an object {1, -instance ID}; ID 0 is {0, 0}.
class NegatingFileReferences : public FileReferenceConverter
{
public:
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
    {
        out = reference.m_FileID == 1 ? static_cast<InstanceID>(-reference.m_PathID) : 0;
    }
    void InstanceIDToFileReference(InstanceID id, FileReference& out) override
    {
        out = id != 0 ? FileReference{1, -static_cast<std::int64_t>(id)} : FileReference{0, 0};
    }
};

// Records what the remapper asks and answers from a table (unlisted IDs map to themselves).
class TableMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        asked.push_back({oldID, metaFlags});
        for (const auto& entry : table)
        {
            if (entry.first == oldID)
                return entry.second;
        }
        return oldID;
    }
    std::vector<std::pair<InstanceID, InstanceID>> table;
    std::vector<std::pair<InstanceID, TransferMetaFlags>> asked;
};

// Answers loading-thread lookups from the instance-ID map and records them.
class RecordingBridge : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* FindObjectForLoadingThread(InstanceID id) override
    {
        loadingThreadLookups.push_back(id);
        return InstanceIDToObject(id, false);
    }
    Object* FindObjectBeingLoaded(InstanceID) override { return nullptr; }
    bool IsObjectAvailableOnDisk(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID, int) override {}
    std::vector<InstanceID> loadingThreadLookups;
};

// The version-4 and version-3 layouts: components as {class ID, link} pairs.
struct OldGameObject
{
    static const char* GetTypeString() { return "GameObject"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component");
        transfer.Align();
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
    int version = 4;
    dynamic_array<std::pair<std::int32_t, PPtr<Component>>> components{kMemTempAlloc};
    std::uint32_t layer = 0;
    core::string name;
    std::uint16_t tag = 0;
    bool active = false;
};

class GameObjectTransferTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetFileReferenceConverter(&m_Files);
        m_Source = MakeGameObject("Hello");
        m_Transform = Make<TestTransform>();
        m_Collider = Make<TestBoxCollider>();
        m_Source->AddComponentInternal(m_Transform);
        m_Source->AddComponentInternal(m_Collider);
        m_Source->SetLayer(3);
        m_Source->SetTag(7);
        Events().clear();
    }

    void TearDown() override
    {
        for (GameObject* go : m_Readers)
        {
            // The read lists name the source's components, which the source deletes.
            go->GetComponentContainer().clear();
            DeleteGameObjectUnlocked(*go);
        }
        for (Component* component : m_Detached)
            DeleteObject(component);
        DeleteGameObjectUnlocked(*m_Source);
        SetFileReferenceConverter(nullptr);
        SetPersistentObjectBridge(nullptr);
        GameObjectTest::TearDown();
    }

    GameObject* Reader()
    {
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Readers.push_back(go);
        return go;
    }
    template <class T>
    T* DetachedReader()
    {
        T* component = Make<T>();
        m_Detached.push_back(component);
        return component;
    }

    // The source's stream in either byte order, with links as written without
    // kTransferReadWriteFromSerializedFile.
    TestBytes SourceStream(bool bigEndian) const
    {
        StreamBytes bytes(bigEndian);
        bytes.I32(2).Link(m_Transform->GetInstanceID()).Link(m_Collider->GetInstanceID());
        bytes.U32(3).Str("Hello").U16(7).U8(1);
        return bytes.Bytes();
    }

    static std::vector<Component*> Components(const GameObject& go)
    {
        std::vector<Component*> components;
        for (const ComponentPair& pair : go.GetComponentContainer())
            components.push_back(pair.component);
        return components;
    }

    void ExpectSameFieldsAsSource(const GameObject& go) const
    {
        EXPECT_EQ(Components(go), (std::vector<Component*>{m_Transform, m_Collider}));
        ASSERT_EQ(go.GetComponentCount(), 2);
        EXPECT_EQ(go.GetComponentContainer()[0].typeIndex, TypeOf<TestTransform>()->typeIndex);
        EXPECT_EQ(go.GetComponentContainer()[1].typeIndex, TypeOf<TestBoxCollider>()->typeIndex);
        EXPECT_EQ(go.GetLayer(), 3u);
        EXPECT_STREQ(go.GetName(), "Hello");
        EXPECT_EQ(go.GetTag(), 7);
        EXPECT_TRUE(go.IsActive());
    }

    NegatingFileReferences m_Files;
    GameObject* m_Source = nullptr;
    TestTransform* m_Transform = nullptr;
    TestBoxCollider* m_Collider = nullptr;
    std::vector<GameObject*> m_Readers;
    std::vector<Component*> m_Detached;
};

TEST_F(GameObjectTransferTest, StreamsAreByteExactUnderEachFlag)
{
    const InstanceID transform = m_Transform->GetInstanceID();
    const InstanceID collider = m_Collider->GetInstanceID();
    const InstanceID owner = m_Source->GetInstanceID();
    const struct
    {
        const char* label;
        TransferFlags flags;
        TestBytes gameObject;
        TestBytes component;
    } kCases[] = {
        {"in memory", kNoTransferFlags,
         StreamBytes()
             .I32(2)
             .I32(transform)
             .I64(0)
             .I32(collider)
             .I64(0)
             .U32(3)
             .Str("Hello")
             .U16(7)
             .U8(1)
             .Bytes(),
         StreamBytes().I32(owner).I64(0).Bytes()},
        {"in a file", kTransferReadWriteFromSerializedFile,
         StreamBytes()
             .I32(2)
             .I32(1)
             .I64(-transform)
             .I32(1)
             .I64(-collider)
             .U32(3)
             .Str("Hello")
             .U16(7)
             .U8(1)
             .Bytes(),
         StreamBytes().I32(1).I64(-owner).Bytes()},
        {"copied", kTransferCopyThroughMemory, StreamBytes().U32(3).Str("Hello").U16(7).U8(1).Bytes(),
         TestBytes()},
    };
    for (const auto& expected : kCases)
    {
        SCOPED_TRACE(expected.label);
        EXPECT_EQ(WriteObjectStream(*m_Source, expected.flags), expected.gameObject);
        EXPECT_EQ(WriteObjectStream(*m_Collider, expected.flags), expected.component);
    }
    // Five characters take three bytes of padding; an empty name is its zero length alone.
    EXPECT_EQ(WriteObjectStream(*m_Source, kTransferCopyThroughMemory).size(), 4u + 4 + 8 + 2 + 1);
    m_Source->SetName("");
    EXPECT_EQ(WriteObjectStream(*m_Source, kTransferCopyThroughMemory),
              StreamBytes().U32(3).I32(0).U16(7).U8(1).Bytes());
}

TEST_F(GameObjectTransferTest, ReadBackRestoresComponentsOwnersAndFields)
{
    for (TransferFlags flags : {kNoTransferFlags, kTransferReadWriteFromSerializedFile})
    {
        SCOPED_TRACE(flags);
        const TestBytes bytes = WriteObjectStream(*m_Source, flags);
        GameObject* go = Reader();
        const TestReadResult read = ReadObjectStream(*go, bytes, flags);
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_EQ(read.consumed, bytes.size());
        ExpectSameFieldsAsSource(*go);
        // Reading neither attaches nor wakes.
        EXPECT_EQ(m_Transform->GetGameObjectPtr(), m_Source);
        EXPECT_TRUE(Events().empty());

        auto* component = DetachedReader<TestRenderer>();
        ReadObjectStream(*component, WriteObjectStream(*m_Collider, flags), flags);
        EXPECT_EQ(component->GetGameObjectPtr(), m_Source);
    }
}

TEST_F(GameObjectTransferTest, FileLinksReadOnTheLoadingThreadUseItsLookup)
{
    RecordingBridge bridge;
    SetPersistentObjectBridge(&bridge);
    const InstanceID transform = m_Transform->GetInstanceID();
    const InstanceID collider = m_Collider->GetInstanceID();
    const struct
    {
        TransferFlags flags;
        std::vector<InstanceID> lookups;
    } kCases[] = {
        {kTransferReadWriteFromSerializedFile | kTransferLoadingThread, {transform, collider}},
        {kTransferReadWriteFromSerializedFile, {}},
        {kTransferLoadingThread, {}},
    };
    for (const auto& expected : kCases)
    {
        SCOPED_TRACE(expected.flags);
        bridge.loadingThreadLookups.clear();
        GameObject* go = Reader();
        ReadObjectStream(*go, WriteObjectStream(*m_Source, expected.flags), expected.flags);
        EXPECT_EQ(bridge.loadingThreadLookups, expected.lookups);
        ExpectSameFieldsAsSource(*go);
    }
}

TEST_F(GameObjectTransferTest, CopiesThroughMemoryLeaveComponentListsAndOwnersAlone)
{
    GameObject* target = MakeGameObject("Target", false);
    auto* renderer = Make<TestRenderer>();
    target->AddComponentInternal(renderer);
    ReadObjectStream(*target, WriteObjectStream(*m_Source, kTransferCopyThroughMemory),
                     kTransferCopyThroughMemory);
    EXPECT_EQ(Components(*target), (std::vector<Component*>{renderer}));
    EXPECT_STREQ(target->GetName(), "Hello");
    EXPECT_EQ(target->GetLayer(), 3u);
    EXPECT_EQ(target->GetTag(), 7);
    EXPECT_TRUE(target->IsActive());

    ReadObjectStream(*renderer, TestBytes(), kTransferCopyThroughMemory);
    EXPECT_EQ(renderer->GetGameObjectPtr(), target);
    target->UnlinkFromActiveList();
    DeleteGameObjectUnlocked(*target);
}

TEST_F(GameObjectTransferTest, LinksToMissingObjectsOrOtherClassesReadAsNull)
{
    GameObject* other = MakeGameObject("Other");
    StreamBytes bytes;
    bytes.I32(3).Link(m_Collider->GetInstanceID()).Link(other->GetInstanceID()).Link(-987654);
    bytes.U32(0).Str("").U16(0).U8(2);
    GameObject* go = Reader();
    const TestReadResult read = ReadObjectStream(*go, bytes.Bytes());
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(Components(*go), (std::vector<Component*>{m_Collider, nullptr, nullptr}));
    EXPECT_EQ(go->GetComponentContainer()[1].typeIndex, ComponentPair::kNoTypeIndex);
    // A stored active byte other than 0 or 1 is kept as 1.
    EXPECT_EQ(WriteObjectStream(*go, kTransferCopyThroughMemory).back(), 1);

    // An owner link that names a component is not a game object.
    auto* component = DetachedReader<TestRenderer>();
    ReadObjectStream(*component, StreamBytes().Link(m_Transform->GetInstanceID()).Bytes());
    EXPECT_EQ(component->GetGameObjectPtr(), nullptr);
    ReadObjectStream(*component, StreamBytes().Link(other->GetInstanceID()).Bytes());
    EXPECT_EQ(component->GetGameObjectPtr(), other);
    DeleteGameObjectUnlocked(*other);
}

TEST_F(GameObjectTransferTest, BigEndianDataReadsLikeNativeDataThroughBothReaders)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Source, tree));
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const TestBytes bytes = SourceStream(bigEndian);
        const TransferFlags flags = bigEndian ? kTransferSwapEndianess : kNoTransferFlags;
        GameObject* streamed = Reader();
        const TestReadResult read = bigEndian
                                        ? ReadObjectStream<SwappedStreamReadTransfer>(*streamed, bytes, flags)
                                        : ReadObjectStream(*streamed, bytes, flags);
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_EQ(read.consumed, bytes.size());
        ExpectSameFieldsAsSource(*streamed);

        GameObject* safe = Reader();
        const ObjectSafeReadResult result = SafeReadObjectStream(*safe, tree, bytes, flags);
        EXPECT_TRUE(result.begun);
        EXPECT_FALSE(result.failed);
        ExpectSameFieldsAsSource(*safe);

        auto* component = DetachedReader<TestRenderer>();
        const TestBytes link = StreamBytes(bigEndian).Link(m_Source->GetInstanceID()).Bytes();
        if (bigEndian)
            ReadObjectStream<SwappedStreamReadTransfer>(*component, link, flags);
        else
            ReadObjectStream(*component, link, flags);
        EXPECT_EQ(component->GetGameObjectPtr(), m_Source);
    }
}

TEST_F(GameObjectTransferTest, TypeTreesDescribeTheStoredLayout)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Source, tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:GameObject:32768:-1:v5\n"
                                      "  m_Component:vector:32833:-1\n"
                                      "    Array:Array:16449:-1\n"
                                      "      size:int:65:4\n"
                                      "      data:ComponentPair:65:12\n"
                                      "        component:PPtr<Component>:65:12\n"
                                      "          m_FileID:int:65:4\n"
                                      "          m_PathID:SInt64:65:8\n"
                                      "  m_Layer:unsigned int:0:4\n"
                                      "  m_Name:string:32768:-1\n"
                                      "    Array:Array:16385:-1\n"
                                      "      size:int:1:4\n"
                                      "      data:char:1:1\n"
                                      "  m_Tag:UInt16:0:2\n"
                                      "  m_IsActive:bool:0:1\n");
    TypeTree copied(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Source, copied, kTransferCopyThroughMemory));
    EXPECT_EQ(copied.Root().FirstChild().Name(), std::string("m_Layer"));

    TypeTree component(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Collider, component));
    EXPECT_EQ(DescribeTypeTree(component), "Base:TestBoxCollider:0:12\n"
                                           "  m_GameObject:PPtr<GameObject>:65:12\n"
                                           "    m_FileID:int:65:4\n"
                                           "    m_PathID:SInt64:65:8\n");
    TypeTree componentCopied(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Collider, componentCopied, kTransferCopyThroughMemory));
    EXPECT_EQ(componentCopied.GetNodeCount(), 1);
}

TEST_F(GameObjectTransferTest, VersionFourPairListKeepsOnlyTheLinksThatResolve)
{
    OldGameObject old;
    old.components.push_back({4, PPtr<Component>(m_Transform)});
    old.components.push_back({33, PPtr<Component>(-987654)});
    old.components.push_back({999, PPtr<Component>(m_Collider)});
    old.layer = 9;
    old.name = "Legacy";
    old.tag = 20001;
    old.active = true;
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildTypeTree(old, tree));
    ASSERT_EQ(tree.Root().FindChildByPath("m_Component.Array.data").Type(), std::string("pair"));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const TestBytes bytes = bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(old)
                                          : WriteToBytes<StreamWriteTransfer>(old);
        GameObject* go = Reader();
        const ObjectSafeReadResult result =
            SafeReadObjectStream(*go, tree, bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(Components(*go), (std::vector<Component*>{m_Transform, m_Collider}));
        EXPECT_EQ(go->GetComponentContainer()[1].typeIndex, TypeOf<TestBoxCollider>()->typeIndex);
        EXPECT_EQ(go->GetLayer(), 9u);
        EXPECT_STREQ(go->GetName(), "Legacy");
        EXPECT_EQ(go->GetTag(), 20001);
        EXPECT_TRUE(go->IsActive());
    }
}

TEST_F(GameObjectTransferTest, VersionThreeDataMakesPersistentGameObjectsActive)
{
    const struct
    {
        int version;
        bool persistent;
        bool active;
    } kCases[] = {
        {3, true, true},
        {3, false, false},
        {2, true, true},
        {4, true, false},
    };
    for (const auto& expected : kCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "version " << expected.version << " persistent " << expected.persistent);
        OldGameObject old;
        old.version = expected.version;
        old.active = false;
        TypeTree tree(kMemTypeTree);
        ASSERT_TRUE(BuildTypeTree(old, tree));
        GameObject* go = Reader();
        go->SetIsPersistent(expected.persistent);
        SafeReadObjectStream(*go, tree, WriteToBytes(old));
        go->SetIsPersistent(false);
        EXPECT_EQ(go->IsActive(), expected.active);
    }
    // Current data is taken as stored.
    m_Source->SetIsPersistent(true);
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Source, tree));
    GameObject* go = Reader();
    go->SetIsPersistent(true);
    StreamBytes bytes;
    bytes.I32(0).U32(0).Str("").U16(0).U8(0);
    SafeReadObjectStream(*go, tree, bytes.Bytes());
    go->SetIsPersistent(false);
    m_Source->SetIsPersistent(false);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTransferTest, StoredCountsThatCannotFitAreRefusedBeforeSizing)
{
    GameObject* target = MakeGameObject("Target", false);
    auto* renderer = Make<TestRenderer>();
    target->AddComponentInternal(renderer);
    for (std::int32_t count : {INT32_MAX, -1, 1 << 26, 2})
    {
        SCOPED_TRACE(count);
        // Two links would need 24 bytes; only one is there.
        StreamBytes bytes;
        bytes.I32(count).Link(m_Collider->GetInstanceID());
        LogCapture capture;
        const TestReadResult read = ReadObjectStream(*target, bytes.Bytes());
        EXPECT_TRUE(read.outOfBounds);
        EXPECT_FALSE(capture.Entries().empty());
        EXPECT_EQ(Components(*target), (std::vector<Component*>{renderer}));
    }
    for (std::int32_t length : {INT32_MAX, -5, 100})
    {
        SCOPED_TRACE(length);
        StreamBytes bytes;
        bytes.U32(4).I32(length).U32(0);
        LogCapture capture;
        const TestReadResult read = ReadObjectStream(*target, bytes.Bytes(), kTransferCopyThroughMemory);
        EXPECT_TRUE(read.outOfBounds);
        EXPECT_STREQ(target->GetName(), "");
    }

    // The safe reader bounds stored counts by the object's bytes as well.
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*m_Source, tree));
    for (std::int32_t count : {INT32_MAX, -1})
    {
        SCOPED_TRACE(count);
        StreamBytes bytes;
        bytes.I32(count).Link(m_Collider->GetInstanceID()).U32(0).Str("").U16(0).U8(0);
        LogCapture capture;
        const ObjectSafeReadResult result = SafeReadObjectStream(*target, tree, bytes.Bytes());
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(Components(*target), (std::vector<Component*>{renderer}));
    }
    target->UnlinkFromActiveList();
    DeleteGameObjectUnlocked(*target);
}

TEST_F(GameObjectTransferTest, RemapperMapsEveryLinkUnderTheLinkMetaFlags)
{
    GameObject* other = MakeGameObject("Other");
    auto* renderer = Make<TestRenderer>();
    other->AddComponentInternal(renderer);
    TableMapping mapping;
    mapping.table = {{m_Transform->GetInstanceID(), renderer->GetInstanceID()},
                     {m_Collider->GetInstanceID(), other->GetInstanceID()},
                     {m_Source->GetInstanceID(), other->GetInstanceID()}};

    // Observing only: nothing changes.
    {
        PPtrRemapTransfer remap(kNoTransferFlags, false);
        remap.SetIDMapping(&mapping);
        m_Source->VirtualTransferRemap(remap);
        m_Collider->VirtualTransferRemap(remap);
        EXPECT_EQ(remap.GetMetaFlagDepth(), 1u);
    }
    EXPECT_EQ(mapping.asked,
              (std::vector<std::pair<InstanceID, TransferMetaFlags>>{{m_Transform->GetInstanceID(), 0x41},
                                                                     {m_Collider->GetInstanceID(), 0x41},
                                                                     {m_Source->GetInstanceID(), 0x41}}));
    EXPECT_EQ(Components(*m_Source), (std::vector<Component*>{m_Transform, m_Collider}));

    // Writing back: a link to a game object where a component belongs becomes null.
    GameObject* copy = Reader();
    ReadObjectStream(*copy, WriteObjectStream(*m_Source));
    auto* owned = DetachedReader<TestCollider>();
    ReadObjectStream(*owned, WriteObjectStream(*m_Collider));
    {
        PPtrRemapTransfer remap(kNoTransferFlags, true);
        remap.SetIDMapping(&mapping);
        copy->VirtualTransferRemap(remap);
        owned->VirtualTransferRemap(remap);
    }
    EXPECT_EQ(Components(*copy), (std::vector<Component*>{renderer, nullptr}));
    EXPECT_EQ(copy->GetComponentContainer()[0].typeIndex, TypeOf<TestRenderer>()->typeIndex);
    EXPECT_EQ(owned->GetGameObjectPtr(), other);

    // Copies through memory have no links to visit.
    mapping.asked.clear();
    {
        PPtrRemapTransfer remap(kTransferCopyThroughMemory, true);
        remap.SetIDMapping(&mapping);
        m_Source->VirtualTransferRemap(remap);
        m_Collider->VirtualTransferRemap(remap);
    }
    EXPECT_TRUE(mapping.asked.empty());
    EXPECT_EQ(m_Collider->GetGameObjectPtr(), m_Source);
    DeleteGameObjectUnlocked(*other);
}
} // namespace
} // namespace gotest
