// The resource manager: its stream form read in both byte orders and written back, lookups by path,
// and dependencies loaded from a serialized file through the persistent manager.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace
{
using serializedtest::AssetBytes;
using serializedtest::AssetFile;
using serializedtest::AssetObject;
using serializedtest::FileDescription;

struct StoredEntry
{
    std::string key;
    InstanceID value;
};

struct StoredRecord
{
    InstanceID asset;
    std::vector<InstanceID> dependencies;
};

// The manager's stream form, encoded independently of the class; references in their in-memory
// form (the instance ID, then m_PathID 0).
TestBytes Encode(const std::vector<StoredEntry>& container, const std::vector<StoredRecord>& records,
                 bool bigEndian)
{
    TestBytes out;
    const auto put = [&](std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (bigEndian ? 8 * (width - 1 - i) : 8 * i)));
    };
    const auto reference = [&](InstanceID id)
    {
        put(static_cast<std::uint32_t>(id), 4);
        put(0, 8);
    };
    put(container.size(), 4);
    for (const StoredEntry& entry : container)
    {
        put(entry.key.size(), 4);
        out.insert(out.end(), entry.key.begin(), entry.key.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        reference(entry.value);
    }
    put(records.size(), 4);
    for (const StoredRecord& record : records)
    {
        reference(record.asset);
        put(record.dependencies.size(), 4);
        for (InstanceID id : record.dependencies)
            reference(id);
    }
    return out;
}

template <class Reader>
bool ReadInto(ResourceManager& manager, const TestBytes& bytes)
{
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE); // other objects' bytes follow in a file
    TestCacheSource source(data, 16);
    Reader reader;
    reader.SetupRead(kNoTransferFlags, manager.GetMemoryLabel());
    reader.Bind(source.Cacher(), 0, bytes.size());
    if constexpr (std::is_same_v<Reader, StreamReadTransfer>)
        manager.VirtualTransferStreamRead(reader);
    else
        manager.VirtualTransferSwappedRead(reader);
    const bool outOfBounds = reader.IsOutOfBounds();
    return !outOfBounds && reader.EndRead() == bytes.size();
}

std::vector<std::pair<std::string, InstanceID>> Entries(ResourceRange range)
{
    std::vector<std::pair<std::string, InstanceID>> out;
    for (ResourceContainer::const_iterator it = range.first; it != range.second; ++it)
        out.emplace_back(std::string(it->first.data(), it->first.size()), it->second.GetInstanceID());
    return out;
}

std::vector<InstanceID> RecordAssets(const ResourceManager& manager)
{
    std::vector<InstanceID> out;
    for (const ResourceManager_Dependency& record : manager.GetDependentAssets())
        out.push_back(record.m_Object.GetInstanceID());
    return out;
}

bool IsLoaded(InstanceID id)
{
    const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
    return found != GetInstanceIdMap()->end() && found->value != nullptr;
}

class ResourceManagerTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterResourceManagerFactory());
        RegisterAllClasses();
    }
    void TearDown() override
    {
        for (InstanceID id : m_Loaded)
        {
            const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
            if (found != GetInstanceIdMap()->end() && found->value != nullptr)
                DeleteObject(found->value);
        }
        if (m_Resources != nullptr)
            DeleteObject(m_Resources);
        PersistentManagerTest::TearDown();
        AttachCoreClassFactory(147, nullptr, 0);
    }

    ResourceManager* MakeManager()
    {
        Object* object = ProduceObject(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Resources = static_cast<ResourceManager*>(object);
        return m_Resources;
    }

    ResourceManager* m_Resources = nullptr;
    std::vector<InstanceID> m_Loaded;
};

TEST_F(ResourceManagerTest, ReadKeepsEqualKeysInStoredOrderAndSortsRecordsInEitherByteOrder)
{
    const std::vector<StoredEntry> container = {
        {"textures/hero", 40}, {"a/b", 12}, {"textures/hero", 30}, {"textures/herox", 50}, {"empty", 0}};
    const std::vector<StoredRecord> records = {{40, {12, 30}}, {12, {}}, {30, {40}}};
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ResourceManager* manager = m_Resources != nullptr ? m_Resources : MakeManager();
        ASSERT_NE(manager, nullptr);
        const TestBytes bytes = Encode(container, records, bigEndian);
        ASSERT_TRUE(bigEndian ? ReadInto<SwappedStreamReadTransfer>(*manager, bytes)
                              : ReadInto<StreamReadTransfer>(*manager, bytes));

        const std::vector<std::pair<std::string, InstanceID>> all = {
            {"a/b", 12}, {"empty", 0}, {"textures/hero", 40}, {"textures/hero", 30}, {"textures/herox", 50}};
        EXPECT_EQ(Entries(manager->GetContainerRange()), all);
        EXPECT_EQ(RecordAssets(*manager), (std::vector<InstanceID>{12, 30, 40}));
        for (const InstanceID id : {12, 30, 40})
            EXPECT_NE(manager->FindDependencyRecord(id), nullptr) << id;
        EXPECT_EQ(manager->FindDependencyRecord(50), nullptr);
        EXPECT_TRUE(manager->FindDependencyRecord(12)->m_Dependencies.empty());
    }
    // Clearing the records keeps the container.
    ResourceManager* manager = m_Resources != nullptr ? m_Resources : MakeManager();
    manager->ClearDependentAssets();
    EXPECT_TRUE(manager->GetDependentAssets().empty());
    EXPECT_EQ(manager->FindDependencyRecord(40), nullptr);
    EXPECT_FALSE(manager->GetContainer().empty());
}

TEST_F(ResourceManagerTest, PathLookupLowersOnlyAsciiCapitals)
{
    ResourceManager* manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<StoredEntry> container = {{"textures/hero", 40},
                                                {"textures/hero", 30},
                                                {"a/b", 12},
                                                {"\xC3\x89t\xC3\xA9", 7},
                                                {"\xC3\xA9t\xC3\xA9", 8}};
    ASSERT_TRUE(ReadInto<StreamReadTransfer>(*manager, Encode(container, {}, false)));

    struct Case
    {
        const char* path;
        std::vector<std::pair<std::string, InstanceID>> expected;
    };
    const Case cases[] = {
        {"textures/hero", {{"textures/hero", 40}, {"textures/hero", 30}}},
        {"Textures/HERO", {{"textures/hero", 40}, {"textures/hero", 30}}},
        {"A/B", {{"a/b", 12}}},
        {"a\\b", {}},                                      // separators are the caller's to convert
        {"textures/her", {}},                              // whole keys only
        {"\xC3\x89t\xC3\xA9", {{"\xC3\x89t\xC3\xA9", 7}}}, // a non-ASCII capital is not folded
        {"missing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entries(manager->GetPathRange(core::string(c.path))), c.expected) << c.path;
}

TEST_F(ResourceManagerTest, EmptyStreamEmptiesBothTablesAndWriteReadsBack)
{
    ResourceManager* manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    const std::vector<StoredEntry> container = {{"b", 2}, {"a", 4}, {"b", 6}};
    const std::vector<StoredRecord> records = {{6, {2, 4}}, {2, {4}}};
    ASSERT_TRUE(ReadInto<StreamReadTransfer>(*manager, Encode(container, records, false)));

    // Written in key order with records in their sorted order: the encoding of the sorted tables.
    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*manager, written, kNoTransferFlags));
    EXPECT_EQ(TestBytes(written.begin(), written.end()),
              Encode({{"a", 4}, {"b", 2}, {"b", 6}}, {{2, {4}}, {6, {2, 4}}}, false));

    ASSERT_TRUE(ReadInto<StreamReadTransfer>(*manager, Encode({}, {}, false)));
    EXPECT_TRUE(manager->GetContainer().empty());
    EXPECT_TRUE(manager->GetDependentAssets().empty());
}

TEST_F(ResourceManagerTest, CountsBeyondTheStoredBytesAreRefusedWithoutSizing)
{
    ResourceManager* manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    TestBytes bytes = Encode({{"a", 4}}, {}, false);
    bytes[0] = 0xFF; // a container count far beyond the bytes there are
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    bytes[3] = 0x0F;
    LogCapture log;
    EXPECT_FALSE(ReadInto<StreamReadTransfer>(*manager, bytes));
    EXPECT_TRUE(manager->GetContainer().empty());
    EXPECT_FALSE(log.Entries().empty());
}

TEST_F(ResourceManagerTest, PreloadLoadsDependenciesThroughTheirRecordsFromTheFile)
{
    FileDescription file = AssetFile(17, false);
    for (const std::int64_t local : {2, 3, 4, 6})
        file.objects.push_back(
            AssetObject(17, local, AssetBytes(static_cast<int>(local), "dep", 1.0f, false)));
    std::sort(file.objects.begin(), file.objects.end(),
              [](const serializedtest::ObjectRecord& a, const serializedtest::ObjectRecord& b)
              { return a.localIdentifier < b.localIdentifier; });
    WriteFile("resources.assets", file);
    std::vector<InstanceID> ids;
    for (const std::int64_t local : {1, 2, 3, 4, 5, 6, 99})
        ids.push_back(m_Manager->PathAndLocalIDToInstanceID(core::string("resources.assets"), local));
    m_Loaded = ids;
    const InstanceID asset = ids[0], a = ids[1], b = ids[2], c = ids[3], d = ids[4], unrelated = ids[5],
                     missing = ids[6];

    ResourceManager* manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    // asset needs a, b and a missing object; b needs c and, through a cycle, asset again; d is
    // another asset's dependency.
    const std::vector<StoredRecord> records = {{asset, {a, missing, b}}, {b, {c, asset}}, {unrelated, {d}}};
    ASSERT_TRUE(ReadInto<StreamReadTransfer>(*manager, Encode({{"hero", asset}}, records, false)));

    dynamic_array<InstanceID> order(kMemTempAlloc);
    manager->GetDependencies(asset, order);
    EXPECT_EQ(std::vector<InstanceID>(order.begin(), order.end()),
              (std::vector<InstanceID>{asset, a, missing, b, c}));
    dynamic_array<InstanceID> alone(kMemTempAlloc);
    manager->GetDependencies(d, alone);
    EXPECT_EQ(std::vector<InstanceID>(alone.begin(), alone.end()), std::vector<InstanceID>{d});

    for (InstanceID id : ids)
        ASSERT_FALSE(IsLoaded(id));
    manager->PreloadDependencies(asset);
    EXPECT_TRUE(IsLoaded(a));
    EXPECT_TRUE(IsLoaded(b));
    EXPECT_TRUE(IsLoaded(c));
    EXPECT_TRUE(IsLoaded(asset)); // named again by b
    EXPECT_FALSE(IsLoaded(d));
    EXPECT_FALSE(IsLoaded(unrelated));
    EXPECT_FALSE(IsLoaded(missing));

    // An asset without a record loads nothing.
    manager->PreloadDependencies(d);
    EXPECT_FALSE(IsLoaded(d));
}
} // namespace
