#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/ThreadedLoadingTestSupport.h"

using namespace threadedtest;

namespace
{
// A class ID no class registers: its objects cannot be produced.
constexpr ClassID kUnregisteredClassID = 9399;

std::vector<std::int64_t> ToVector(const dynamic_array<std::int64_t>& values)
{
    return std::vector<std::int64_t>(values.begin(), values.end());
}
} // namespace

class PersistentManagerQueryTest : public ThreadedLoadingTest
{
protected:
    void SetUp() override
    {
        ThreadedLoadingTest::SetUp();
        WriteFile("level.assets",
                  LoggingFile({{1, 1}, {3, 3, 27}, {7, 7, 48}, {8, 8, kUnregisteredClassID}, {9, 9}}));
    }
};

TEST_F(PersistentManagerQueryTest, TheStoredClassOfAnInstanceIDIsKnownWithoutLoading)
{
    LogCapture log;
    const struct
    {
        InstanceID id;
        const TypeInfo* expected;
    } cases[] = {
        {IDOf("level.assets", 1), TypeOf<LoggingAsset>()},
        {IDOf("level.assets", 3), TypeOf<LoggingTexture>()},
        {IDOf("level.assets", 7), TypeOf<LoggingShader>()},
        {IDOf("level.assets", 4), nullptr},   // no such object
        {IDOf("missing.assets", 1), nullptr}, // no such file
        {9999, nullptr},                      // unknown ID
        {0, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_Manager->GetSerializedType(c.id), c.expected) << c.id;
        EXPECT_EQ(m_Manager->GetTypeOfInstanceID(c.id), c.expected) << c.id;
        EXPECT_EQ(m_Manager->GetClassIDOfInstanceID(c.id), c.expected != nullptr ? c.expected->classID : -1)
            << c.id;
    }
    EXPECT_EQ(m_Manager->GetSerializedTypeInFile(Str("LEVEL.assets"), 7), TypeOf<LoggingShader>());
    EXPECT_EQ(m_Manager->GetSerializedTypeInFile(Str("level.assets"), 2), nullptr);

    // The list forms answer entry by entry, in order.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.push_back(IDOf("level.assets", 3));
    ids.push_back(9999);
    ids.push_back(IDOf("level.assets", 1));
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    m_Manager->GetSerializedTypesAndIdentifiers(ids, types, identifiers);
    ASSERT_EQ(types.size(), 3u);
    ASSERT_EQ(identifiers.size(), 3u);
    EXPECT_EQ(types[0], TypeOf<LoggingTexture>());
    EXPECT_EQ(types[1], nullptr);
    EXPECT_EQ(types[2], TypeOf<LoggingAsset>());
    EXPECT_EQ(identifiers[0].localIdentifierInFile, 3);
    EXPECT_EQ(identifiers[0].serializedFileIndex, Index("level.assets"));
    EXPECT_EQ(identifiers[1].serializedFileIndex, -1);
    EXPECT_EQ(identifiers[1].localIdentifierInFile, 0);
    dynamic_array<const TypeInfo*> typesOnly(kMemTempAlloc);
    m_Manager->GetSerializedTypes(ids, typesOnly);
    EXPECT_EQ(std::vector<const TypeInfo*>(typesOnly.begin(), typesOnly.end()),
              std::vector<const TypeInfo*>(types.begin(), types.end()));

    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
    EXPECT_FALSE(m_Manager->HasPendingActivations());
    EXPECT_TRUE(s_Log.Take().empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PersistentManagerQueryTest, AnObjectOfAClassWithoutFactoryIsLeftOutOfTheProducibleAnswers)
{
    const InstanceID id = IDOf("level.assets", 8);
    const TypeInfo* stored = m_Manager->GetSerializedType(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->classID, kUnregisteredClassID);
    EXPECT_EQ(m_Manager->GetTypeOfInstanceID(id), nullptr);
    EXPECT_EQ(m_Manager->GetClassIDOfInstanceID(id), -1);

    dynamic_array<std::int64_t> locals(kMemTempAlloc);
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    m_Manager->GetLocalIDsAndTypesOfFile(Str("level.assets"), locals, types);
    EXPECT_EQ(ToVector(locals), (std::vector<std::int64_t>{1, 3, 7, 9}));
    EXPECT_EQ(std::vector<const TypeInfo*>(types.begin(), types.end()),
              (std::vector<const TypeInfo*>{TypeOf<LoggingAsset>(), TypeOf<LoggingTexture>(),
                                            TypeOf<LoggingShader>(), TypeOf<LoggingAsset>()}));
}

TEST_F(PersistentManagerQueryTest, ADestroyedObjectIsGoneFromTheFileListsButItsStoredClassRemains)
{
    const InstanceID id = IDOf("level.assets", 7);
    Object* object = InstanceIDToObject(id, false);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(m_Manager->GetTypeOfInstanceID(id), TypeOf<LoggingShader>());
    DeleteObject(object);

    EXPECT_EQ(m_Manager->GetSerializedType(id), nullptr);
    EXPECT_EQ(m_Manager->GetTypeOfInstanceID(id), nullptr);
    EXPECT_EQ(m_Manager->GetSerializedTypeInFile(Str("level.assets"), 7), TypeOf<LoggingShader>());

    dynamic_array<std::int64_t> locals(kMemTempAlloc);
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    m_Manager->GetLocalIDsAndTypesOfFile(Str("level.assets"), locals, types);
    EXPECT_EQ(ToVector(locals), (std::vector<std::int64_t>{1, 3, 9}));
    EXPECT_EQ(types.size(), 3u);

    // The in-out form filters the caller's own entries too, keeping their order.
    dynamic_array<std::int64_t> listed(kMemTempAlloc);
    listed.push_back(7);
    listed.push_back(42);
    m_Manager->GetLocalIDsOfFile(Str("level.assets"), listed);
    EXPECT_EQ(ToVector(listed), (std::vector<std::int64_t>{42, 1, 3, 9}));
}

TEST_F(PersistentManagerQueryTest, TheInstanceIDsOfAFileAreMadeOnceAndIncludeItsLiveObjects)
{
    m_Manager->Lock();
    const std::uint32_t highestBefore = m_Manager->GetRemapper().GetHighestInstanceID();
    m_Manager->Unlock();
    InstanceIDSet first;
    m_Manager->GetInstanceIDsOfFile(Str("level.assets"), first);
    m_Manager->Lock();
    const std::uint32_t highestAfter = m_Manager->GetRemapper().GetHighestInstanceID();
    m_Manager->Unlock();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(highestAfter, highestBefore + 8);
    for (std::int64_t local : {1, 3, 7, 9})
        EXPECT_EQ(first.count(IDOf("level.assets", local)), 1u) << local;

    InstanceIDSet second;
    m_Manager->GetInstanceIDsOfFile(Str("level.assets"), second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);

    // A live object the remapper ties to the file, though the file's table does not list it.
    const InstanceID extraID = static_cast<InstanceID>(highestAfter + 100);
    Object* extra = ProduceObject(TypeOf<LoggingAsset>(), extraID, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(extra, nullptr);
    m_Manager->Lock();
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = Index("level.assets");
    identifier.localIdentifierInFile = 500;
    m_Manager->GetRemapper().SetInstanceIDMapping(extraID, identifier);
    m_Manager->Unlock();

    dynamic_array<InstanceID> sorted(kMemTempAlloc);
    sorted.push_back(-5); // replaced
    m_Manager->GetSortedInstanceIDsOfFile(Str("level.assets"), sorted);
    std::vector<InstanceID> expected(first.begin(), first.end());
    expected.push_back(extraID);
    EXPECT_EQ(std::vector<InstanceID>(sorted.begin(), sorted.end()), expected);
    EXPECT_EQ(m_Manager->CountInstanceIDsOfFile(Str("level.assets")), 5);
    EXPECT_EQ(m_Manager->CountInstanceIDsOfFile(Str("missing.assets")), 0);
}

TEST_F(PersistentManagerQueryTest, TheLoadErrorTextNamesUnreadableAndTooNewFiles)
{
    // The header's version word is what declares the format.
    Bytes tooNew = WriteSerializedFile(AssetFile(17, false));
    PutBigEndianWord(tooNew, 8, 18);
    WriteBytes("future.assets", tooNew);
    FileDescription damaged = AssetFile(17, false);
    damaged.metadataSize = 100000; // beyond the data offset
    WriteFile("garbage.assets", damaged);
    const struct
    {
        const char* path;
        std::string expected;
    } cases[] = {
        {"level.assets", ""},
        {"missing.assets", ""},
        {"garbage.assets", "Unknown error occurred while loading 'garbage.assets'."},
        {"future.assets",
         "Failed to load 'future.assets' because its serialized file version is higher than what "
         "this version of Moxel supports."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(std::string(GetLoadErrorText(*m_Manager, Str(c.path)).c_str()), c.expected) << c.path;
        // Asking again gives the same text.
        EXPECT_EQ(std::string(GetLoadErrorText(*m_Manager, Str(c.path)).c_str()), c.expected) << c.path;
    }
}
