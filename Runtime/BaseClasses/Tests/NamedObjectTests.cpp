#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include <type_traits>

namespace
{
// A concrete asset class for the tests.
class TestNamedAsset : public NamedObject
{
    MOXEL_DECLARE_OBJECT_CLASS(TestNamedAsset, NamedObject)
    explicit TestNamedAsset(MemLabelIdentifier label) : NamedObject(label) {}
};
TypeInfo TestNamedAsset::s_TypeInfo;
void TestNamedAsset::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<NamedObject>();
    record.factory = &ProduceClassObject<TestNamedAsset>;
    record.name = "TestNamedAsset";
    record.classID = 9200;
    record.size = sizeof(TestNamedAsset);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

class ClassRegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        RegisterAllClasses();
        TestNamedAsset::RegisterClass();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    TestNamedAsset* MakeAsset()
    {
        return static_cast<TestNamedAsset*>(
            ProduceObject(TypeOf<TestNamedAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};

std::vector<std::uint8_t> WriteName(NamedObject& object)
{
    dynamic_array<std::uint8_t> buffer;
    {
        MemoryBufferCacheWriter cacher(buffer);
        StreamWriteTransfer writer;
        writer.SetupWrite(kNoTransferFlags, 0, 0).Init(cacher);
        object.VirtualTransferStreamWrite(writer);
        EXPECT_TRUE(writer.GetCachedWriter().Finish());
    }
    return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

template <class Reader>
void ReadName(NamedObject& object, const std::vector<std::uint8_t>& bytes)
{
    dynamic_array<std::uint8_t> buffer;
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBufferCacheReader cacher(buffer);
    Reader reader;
    reader.SetupRead(kNoTransferFlags, object.GetMemoryLabel());
    reader.Bind(cacher, 0, buffer.size());
    if constexpr (std::is_same_v<Reader, StreamReadTransfer>)
        object.VirtualTransferStreamRead(reader);
    else
        object.VirtualTransferSwappedRead(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.EndRead(), bytes.size());
}

TEST_F(ClassRegistrationTest, NonObjectTypesAndCoreClassesAreKnownByIDAndName)
{
    struct Expected
    {
        const char* name;
        ClassID classID;
    };
    const Expected nonObjectTypes[] = {
        {"int", 100000},
        {"bool", 100001},
        {"float", 100002},
        {"void", 100011},
        {"Polygon2D", 100010},
        {"Vector3f", 100005},
        {"AudioMixerLiveUpdateBool", 100009},
        {"AudioMixerLiveUpdateFloat", 100008},
        {"Collision", 100004},
        {"Collision2D", 100007},
        {"MonoObject", 100003},
        {"RootMotionData", 100006},
    };
    const TypeInfo* object = FindTypeByClassID(0);
    ASSERT_NE(object, nullptr);
    for (const Expected& e : nonObjectTypes)
    {
        SCOPED_TRACE(e.name);
        const TypeInfo* type = FindTypeByClassID(e.classID);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->name, e.name);
        EXPECT_EQ(FindTypeByName(e.name), type);
        EXPECT_EQ(type->size, 0);
        EXPECT_EQ(type->base, nullptr);
        EXPECT_EQ(type->factory, nullptr);
        EXPECT_EQ(type->descendantCount, 1u);
        EXPECT_FALSE(type->IsDerivedFrom(object));
        // The same record messages name as their parameter type.
        EXPECT_EQ(GetNonObjectType(e.classID), type);
    }
    EXPECT_EQ(GetNonObjectType(4), nullptr);
    EXPECT_EQ(kOnTransformChanged.parameterType, FindTypeByClassID(100000));

    const TypeInfo* named = FindTypeByName("NamedObject");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->classID, 130);
    EXPECT_TRUE(named->isAbstract);
    EXPECT_STREQ(named->namespaceName, "");
    ASSERT_EQ(named->base, FindTypeByClassID(18));
    EXPECT_STREQ(named->base->name, "EditorExtension");
    EXPECT_TRUE(named->base->isAbstract);
    EXPECT_EQ(named->base->base, object);
    EXPECT_EQ(object->typeIndex, 0u);
    EXPECT_TRUE(TypeOf<TestNamedAsset>()->IsDerivedFrom(TypeOf<EditorExtension>()));
    // Abstract classes have a factory that makes nothing.
    EXPECT_EQ(ProduceObject(named, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
}

TEST_F(ClassRegistrationTest, RegisteringEverythingReportsNoConflict)
{
    // A second registry filled the same way: every ClassID and name is unique.
    ObjectModuleCleanup();
    ASSERT_TRUE(ObjectModuleInitialize());
    LogCapture capture;
    RegisterAllClasses();
    EXPECT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(ClassRegistrationTest, NewNamedObjectHasTheEmptyNameAndSameNameKeepsItsText)
{
    TestNamedAsset* asset = MakeAsset();
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->GetName(), nullptr);
    EXPECT_STREQ(asset->GetName(), "");

    asset->SetName("Crate material");
    const char* text = asset->GetName();
    EXPECT_STREQ(text, "Crate material");
    const std::string copy = "Crate material";
    asset->SetName(copy.c_str());
    EXPECT_EQ(asset->GetName(), text); // same shared text, not reassigned
    asset->SetName("Barrel");
    EXPECT_STREQ(asset->GetName(), "Barrel");
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    DeleteObject(asset);
}

TEST_F(ClassRegistrationTest, NameStreamsAsLengthBytesAndPadding)
{
    TestNamedAsset* source = MakeAsset();
    source->SetName("Hello");
    const std::vector<std::uint8_t> bytes = WriteName(*source);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{5, 0, 0, 0, 'H', 'e', 'l', 'l', 'o', 0, 0, 0}));

    TestNamedAsset* target = MakeAsset();
    target->SetName("old");
    ReadName<StreamReadTransfer>(*target, bytes);
    EXPECT_STREQ(target->GetName(), "Hello");

    // The byte-swapped form has a big-endian length.
    const std::vector<std::uint8_t> swapped = {0, 0, 0, 4, 'M', 'e', 's', 'h'};
    ReadName<SwappedStreamReadTransfer>(*target, swapped);
    EXPECT_STREQ(target->GetName(), "Mesh");

    source->SetName("");
    EXPECT_EQ(WriteName(*source), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    DeleteObject(source);
    DeleteObject(target);
}

TEST_F(ClassRegistrationTest, NameTypeTreeIsAStringWithACharArray)
{
    TestNamedAsset* asset = MakeAsset();
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, asset, sizeof(TestNamedAsset));
    builder.BeginTransfer("Base", "TestNamedAsset", asset, kNoMetaFlags);
    asset->VirtualTransferTypeTree(builder);
    builder.EndTransfer();
    ASSERT_FALSE(builder.HasFailed());

    struct Node
    {
        const char* type;
        const char* name;
        int depth;
        std::int32_t byteSize;
        std::uint32_t metaFlags;
    };
    const Node expected[] = {
        {"TestNamedAsset", "Base", 0, -1, 0x8000},
        {"string", "m_Name", 1, -1, 0x8001},
        {"Array", "Array", 2, -1, 0x4001},
        {"int", "size", 3, 4, 0x1},
        {"char", "data", 3, 1, 0x1},
    };
    ASSERT_EQ(tree.GetNodeCount(), static_cast<int>(sizeof(expected) / sizeof(expected[0])));
    for (int i = 0; i < tree.GetNodeCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(tree.GetText(tree.GetNode(i).m_Type), expected[i].type);
        EXPECT_STREQ(tree.GetText(tree.GetNode(i).m_Name), expected[i].name);
        EXPECT_EQ(tree.GetNode(i).m_Depth, expected[i].depth);
        EXPECT_EQ(tree.GetNode(i).m_ByteSize, expected[i].byteSize);
        EXPECT_EQ(tree.GetNode(i).m_MetaFlag, expected[i].metaFlags);
    }
    DeleteObject(asset);
}

} // namespace
