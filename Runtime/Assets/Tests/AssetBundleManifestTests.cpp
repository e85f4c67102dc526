#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundleManifest.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using Names = std::vector<std::string>;

struct NameData
{
    std::int32_t index;
    std::string name;
};

struct InfoData
{
    std::int32_t index;
    std::uint8_t hashSeed; // hash bytes are seed, seed + 1, ... seed + 15
    std::vector<std::int32_t> dependencies;
};

struct ManifestData
{
    std::string name;
    std::vector<NameData> names;
    std::vector<std::int32_t> variants;
    std::vector<InfoData> infos;
};

Hash128 SeededHash(std::uint8_t seed)
{
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    return Hash128(bytes, sizeof(bytes));
}

FixtureBytes& PutString(FixtureBytes& out, const std::string& text)
{
    out.I32(static_cast<std::int32_t>(text.size()));
    for (char c : text)
        out.U8(static_cast<std::uint8_t>(c));
    return out.PadTo4();
}

// The stream form of the data in the chosen byte order, laid out field by field as the manifest
// stores itself.
TestBytes StreamForm(const ManifestData& data, bool bigEndian)
{
    FixtureBytes out(bigEndian);
    PutString(out, data.name);
    out.I32(static_cast<std::int32_t>(data.names.size()));
    for (const NameData& entry : data.names)
        PutString(out.I32(entry.index), entry.name);
    out.I32(static_cast<std::int32_t>(data.variants.size()));
    for (std::int32_t index : data.variants)
        out.I32(index);
    out.I32(static_cast<std::int32_t>(data.infos.size()));
    for (const InfoData& info : data.infos)
    {
        out.I32(info.index);
        for (int i = 0; i < 16; ++i)
            out.U8(static_cast<std::uint8_t>(info.hashSeed + i));
        out.I32(static_cast<std::int32_t>(info.dependencies.size()));
        for (std::int32_t dependency : info.dependencies)
            out.I32(dependency);
    }
    return out.Bytes();
}

Names ToNames(const AssetBundleManifest::NameList& list)
{
    Names names;
    for (const core::string& name : list)
        names.push_back(std::string(name.c_str(), name.size()));
    return names;
}

// The manifest's members in the shape of the test data.
ManifestData Members(const AssetBundleManifest& manifest)
{
    ManifestData data;
    data.name = manifest.GetName();
    for (const AssetBundleNameEntry& entry : manifest.GetAssetBundleNames())
        data.names.push_back({entry.first, entry.GetName()});
    for (std::int32_t index : manifest.GetAssetBundlesWithVariant())
        data.variants.push_back(index);
    for (const AssetBundleInfoEntry& entry : manifest.GetAssetBundleInfos())
    {
        InfoData info{entry.first, 0, {}};
        info.hashSeed = entry.second.AssetBundleHash.GetByte(0);
        EXPECT_EQ(entry.second.AssetBundleHash, SeededHash(info.hashSeed)) << "entry " << entry.first;
        for (std::int32_t dependency : entry.second.AssetBundleDependencies)
            info.dependencies.push_back(dependency);
        data.infos.push_back(info);
    }
    return data;
}

void ExpectMembers(const ManifestData& actual, const ManifestData& expected)
{
    EXPECT_EQ(actual.name, expected.name);
    ASSERT_EQ(actual.names.size(), expected.names.size());
    for (size_t i = 0; i < expected.names.size(); ++i)
    {
        EXPECT_EQ(actual.names[i].index, expected.names[i].index) << i;
        EXPECT_EQ(actual.names[i].name, expected.names[i].name) << i;
    }
    EXPECT_EQ(actual.variants, expected.variants);
    ASSERT_EQ(actual.infos.size(), expected.infos.size());
    for (size_t i = 0; i < expected.infos.size(); ++i)
    {
        EXPECT_EQ(actual.infos[i].index, expected.infos[i].index) << i;
        EXPECT_EQ(actual.infos[i].hashSeed, expected.infos[i].hashSeed) << i;
        EXPECT_EQ(actual.infos[i].dependencies, expected.infos[i].dependencies) << i;
    }
}

// The stored layout of another version: the infos first, then the names, no variant list.
struct ReorderedStoredManifest
{
    static const char* GetTypeString() { return "AssetBundleManifest"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.TransferWithTypeString(infos, "AssetBundleInfos", "map");
        transfer.TransferWithTypeString(names, "AssetBundleNames", "map");
    }
    core::string name;
    dynamic_array<AssetBundleInfoEntry> infos;
    dynamic_array<AssetBundleNameEntry> names;
};

class AssetBundleManifestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterAssetBundleManifestFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        InitializeRenamedFieldMap();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        CleanupRenamedFieldMap();
        CleanupTypeConverterTable();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(290, nullptr, 0);
    }

    AssetBundleManifest* Make()
    {
        Object* object =
            ProduceObject(TypeOf<AssetBundleManifest>(), 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Objects.push_back(object);
        return static_cast<AssetBundleManifest*>(object);
    }

    struct ReadResult
    {
        bool outOfBounds;
        std::uint64_t consumed;
    };

    // Reads bytes with the native or the byte-swapped stream reader.
    static ReadResult ReadStream(AssetBundleManifest& manifest, const TestBytes& bytes, bool bigEndian)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryBufferCacheReader cacher(buffer);
        if (bigEndian)
        {
            SwappedStreamReadTransfer reader;
            reader.SetupRead(kTransferSwapEndianess, manifest.GetMemoryLabel());
            reader.Bind(cacher, 0, buffer.size());
            manifest.VirtualTransferSwappedRead(reader);
            const bool outOfBounds = reader.IsOutOfBounds();
            return {outOfBounds, reader.EndRead()};
        }
        StreamReadTransfer reader;
        reader.SetupRead(kNoTransferFlags, manifest.GetMemoryLabel());
        reader.Bind(cacher, 0, buffer.size());
        manifest.VirtualTransferStreamRead(reader);
        const bool outOfBounds = reader.IsOutOfBounds();
        return {outOfBounds, reader.EndRead()};
    }

    AssetBundleManifest* MakeFrom(const ManifestData& data)
    {
        AssetBundleManifest* manifest = Make();
        if (manifest != nullptr)
        {
            const ReadResult result = ReadStream(*manifest, StreamForm(data, false), false);
            EXPECT_FALSE(result.outOfBounds);
        }
        return manifest;
    }

    static SafeReadOutcome SafeRead(AssetBundleManifest& manifest, const TypeTree& tree,
                                    const TestBytes& bytes, TransferFlags flags)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryBufferCacheReader cacher(buffer);
        SafeReadTransfer reader;
        SafeReadOutcome outcome;
        outcome.begun = reader.BeginObject(tree.Root(), 0, buffer.size(), flags, manifest.GetMemoryLabel());
        reader.Bind(cacher);
        SafeReadObject(manifest, reader);
        outcome.failed = reader.HasFailed();
        outcome.outOfBounds = reader.IsOutOfBounds();
        reader.EndRead();
        return outcome;
    }

    std::vector<Object*> m_Objects;
};

const ManifestData kRoundTripData = {
    "AssetBundles",
    {{0, "characters"}, {1, "environment/forest"}, {2, "shared"}, {7, "ui"}},
    {7, 1},
    {{0, 0x10, {2}}, {1, 0x20, {2, 0, 2}}, {2, 0x30, {}}, {7, 0xE0, {1}}},
};

TEST_F(AssetBundleManifestTest, FactoryMakesAnEmptyHiddenManifestOfClass290)
{
    AssetBundleManifest* manifest = Make();
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetTypeInfo()->classID, 290);
    EXPECT_STREQ(manifest->GetTypeInfo()->name, "AssetBundleManifest");
    EXPECT_EQ(manifest->GetHideFlags(), 61);
    EXPECT_STREQ(manifest->GetName(), "");
    EXPECT_TRUE(manifest->GetAssetBundleNames().empty());
    EXPECT_TRUE(manifest->GetAssetBundlesWithVariant().empty());
    EXPECT_TRUE(manifest->GetAssetBundleInfos().empty());
}

TEST_F(AssetBundleManifestTest, TypeTreeHasTheStoredFieldsWithOnlyStringsAligned)
{
    AssetBundleManifest* manifest = Make();
    ASSERT_NE(manifest, nullptr);
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*manifest, tree));
    std::vector<std::string> expected = {
        "0 Base : AssetBundleManifest v1 size-1 meta8000",
        "1 m_Name : string v1 size-1 meta8001",
        "2 Array : Array v1 size-1 meta4001",
        "3 size : int v1 size4 meta1",
        "3 data : char v1 size1 meta1",
        "1 AssetBundleNames : map v1 size-1 meta8000",
        "2 Array : Array v1 size-1 meta8000",
        "3 size : int v1 size4 meta0",
        "3 data : pair v1 size-1 meta8000",
        "4 first : int v1 size4 meta0",
        "4 second : string v1 size-1 meta8000",
        "5 Array : Array v1 size-1 meta4001",
        "6 size : int v1 size4 meta1",
        "6 data : char v1 size1 meta1",
        "1 AssetBundlesWithVariant : set v1 size-1 meta0",
        "2 Array : Array v1 size-1 meta0",
        "3 size : int v1 size4 meta0",
        "3 data : int v1 size4 meta0",
        "1 AssetBundleInfos : map v1 size-1 meta0",
        "2 Array : Array v1 size-1 meta0",
        "3 size : int v1 size4 meta0",
        "3 data : pair v1 size-1 meta0",
        "4 first : int v1 size4 meta0",
        "4 second : AssetBundleInfo v1 size-1 meta0",
        "5 AssetBundleHash : Hash128 v1 size16 meta0",
    };
    for (int i = 0; i < 16; ++i)
        expected.push_back("6 bytes[" + std::to_string(i) + "] : UInt8 v1 size1 meta0");
    expected.insert(expected.end(),
                    {"5 AssetBundleDependencies : set v1 size-1 meta0", "6 Array : Array v1 size-1 meta0",
                     "7 size : int v1 size4 meta0", "7 data : int v1 size4 meta0"});
    EXPECT_EQ(DescribeTree(tree), expected);
}

TEST_F(AssetBundleManifestTest, StreamFormRoundTripsInBothByteOrders)
{
    const TestBytes littleEndian = StreamForm(kRoundTripData, false);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        AssetBundleManifest* manifest = Make();
        ASSERT_NE(manifest, nullptr);
        const TestBytes stored = StreamForm(kRoundTripData, bigEndian);
        LogCapture capture;
        const ReadResult result = ReadStream(*manifest, stored, bigEndian);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, stored.size());
        EXPECT_TRUE(capture.Entries().empty());
        ExpectMembers(Members(*manifest), kRoundTripData);

        // Written back natively it is the little-endian form, byte for byte.
        dynamic_array<std::uint8_t> written(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*manifest, written, kNoTransferFlags));
        EXPECT_EQ(TestBytes(written.begin(), written.end()), littleEndian);
    }
}

TEST_F(AssetBundleManifestTest, SafeReadTakesFieldsByNameAndLeavesMissingOnes)
{
    // The current layout through the safe reader, in both byte orders.
    AssetBundleManifest* source = MakeFrom(kRoundTripData);
    ASSERT_NE(source, nullptr);
    TypeTree currentTree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, currentTree));
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "current layout, big-endian" : "current layout");
        AssetBundleManifest* read = Make();
        ASSERT_NE(read, nullptr);
        const SafeReadOutcome outcome = SafeRead(*read, currentTree, StreamForm(kRoundTripData, bigEndian),
                                                 bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_TRUE(outcome.begun);
        EXPECT_FALSE(outcome.failed);
        EXPECT_FALSE(outcome.outOfBounds);
        ExpectMembers(Members(*read), kRoundTripData);
    }

    // Another layout: infos before names and no variant list, which keeps what the manifest held.
    ReorderedStoredManifest stored;
    stored.name = core::string("Other");
    {
        AssetBundleManifest* donor = MakeFrom({"", {{3, "three"}, {9, "nine"}}, {}, {{3, 0x70, {9}}}});
        ASSERT_NE(donor, nullptr);
        stored.names = donor->GetAssetBundleNames();
        stored.infos = donor->GetAssetBundleInfos();
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "reordered layout, big-endian" : "reordered layout");
        StoredForm form;
        MakeStoredForm(stored, form, bigEndian);
        AssetBundleManifest* read = MakeFrom(kRoundTripData);
        ASSERT_NE(read, nullptr);
        const SafeReadOutcome outcome =
            SafeRead(*read, form.tree, form.bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_TRUE(outcome.begun);
        EXPECT_FALSE(outcome.failed);
        ExpectMembers(Members(*read),
                      {"Other", {{3, "three"}, {9, "nine"}}, kRoundTripData.variants, {{3, 0x70, {9}}}});
    }
}

// Names for the queries. "Caps" and "back\slash" are stored in a form no query can produce.
const ManifestData kQueryData = {
    "",
    {{0, "x"},
     {1, "y"},
     {2, "z"},
     {3, "dir/level"},
     {4, "lonely"},
     {5, "a"},
     {6, "a/b"},
     {7, "b"},
     {8, "B"},
     {9, "Caps"},
     {10, "back\\slash"}},
    {2, 42, 0},
    {{0, 0x01, {1}},
     {1, 0x02, {2}},
     {2, 0x03, {0}},
     {3, 0x04, {5, 5, 7, 3}},
     {5, 0x05, {6}},
     {6, 0x06, {}},
     {7, 0x07, {8}},
     {8, 0x08, {}},
     {9, 0x09, {}},
     {10, 0x0A, {}}},
};

TEST_F(AssetBundleManifestTest, NamesAreFoundLowerCasedWithForwardSlashes)
{
    AssetBundleManifest* manifest = MakeFrom(kQueryData);
    ASSERT_NE(manifest, nullptr);
    struct Case
    {
        const char* query;
        std::int32_t index;
    };
    const Case cases[] = {
        {"x", 0},     {"X", 0},     {"DIR\\Level", 3},   {"dir/level", 3},   {"b", 7},        {"B", 7},
        {"Caps", -1}, {"caps", -1}, {"back\\slash", -1}, {"back/slash", -1}, {"missing", -1}, {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manifest->GetAssetBundleIndex(core::string(c.query)), c.index) << c.query;
}

TEST_F(AssetBundleManifestTest, DependencyQueriesFollowTheStoredLists)
{
    AssetBundleManifest* manifest = MakeFrom(kQueryData);
    ASSERT_NE(manifest, nullptr);
    struct Case
    {
        const char* name;
        Names all;
        Names direct;
    };
    const Case cases[] = {
        // x -> y -> z -> x: the cycle ends and x never lists itself.
        {"x", {"y", "z"}, {"y"}},
        {"Z", {"x", "y"}, {"x"}},
        // Repeats and the bundle itself stay in the direct list only; byte-wise order puts B first.
        {"dir/level", {"B", "a", "a/b", "b"}, {"a", "a", "b", "dir/level"}},
        {"a/b", {}, {}},
        {"lonely", {}, {}},
        {"missing", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        AssetBundleManifest::NameList out;
        out.push_back(core::string("left over"));
        manifest->GetAllDependencies(core::string(c.name), out);
        EXPECT_EQ(ToNames(out), c.all);
        out.push_back(core::string("left over"));
        manifest->GetDirectDependencies(core::string(c.name), out);
        EXPECT_EQ(ToNames(out), c.direct);
        EXPECT_TRUE(capture.Entries().empty());
    }
}

TEST_F(AssetBundleManifestTest, HashOfAListedNameAndTheWarningForOthers)
{
    AssetBundleManifest* manifest = MakeFrom(kQueryData);
    ASSERT_NE(manifest, nullptr);
    {
        LogCapture capture;
        EXPECT_EQ(manifest->GetAssetBundleHash(core::string("Dir\\Level")), SeededHash(0x04));
        EXPECT_TRUE(capture.Entries().empty());
    }
    LogCapture capture;
    EXPECT_EQ(manifest->GetAssetBundleHash(core::string("No\\Such")), Hash128());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "AssetBundle with name \"No\\Such\" doesn't exist in the AssetBundleManifest.");
    EXPECT_EQ(entries[0].mode & kLogModeWarning, kLogModeWarning);
}

TEST_F(AssetBundleManifestTest, NameWithoutInfoGetsAnEmptyEntryFromTheQueriesThatCreate)
{
    AssetBundleManifest* manifest = MakeFrom(kQueryData);
    ASSERT_NE(manifest, nullptr);
    auto hasInfo = [manifest](std::int32_t index)
    {
        for (const AssetBundleInfoEntry& entry : manifest->GetAssetBundleInfos())
        {
            if (entry.first == index)
                return true;
        }
        return false;
    };
    AssetBundleManifest::NameList out;
    manifest->GetAllDependencies(core::string("lonely"), out);
    EXPECT_FALSE(hasInfo(4)); // the walk only looks
    EXPECT_EQ(manifest->GetAssetBundleHash(core::string("lonely")), Hash128());
    ASSERT_TRUE(hasInfo(4));

    // The entry went in at its place: the infos stay in ascending order.
    const dynamic_array<AssetBundleInfoEntry>& infos = manifest->GetAssetBundleInfos();
    ASSERT_EQ(infos.size(), kQueryData.infos.size() + 1);
    for (size_t i = 1; i < infos.size(); ++i)
        EXPECT_LT(infos[i - 1].first, infos[i].first);
    EXPECT_EQ(infos[4].first, 4);
    EXPECT_TRUE(infos[4].second.AssetBundleDependencies.empty());
    EXPECT_EQ(infos[4].second.AssetBundleHash, Hash128());
}

TEST_F(AssetBundleManifestTest, BundleListsAreSortedAndAVariantIndexWithoutANameAddsAnEmptyName)
{
    AssetBundleManifest* manifest = MakeFrom(kQueryData);
    ASSERT_NE(manifest, nullptr);
    AssetBundleManifest::NameList out;
    manifest->GetAllAssetBundles(out);
    const Names stored = {"B", "Caps", "a", "a/b", "b", "back\\slash", "dir/level", "lonely", "x", "y", "z"};
    EXPECT_EQ(ToNames(out), stored);

    out.push_back(core::string("left over"));
    manifest->GetAllAssetBundlesWithVariant(out);
    EXPECT_EQ(ToNames(out), (Names{"", "x", "z"}));

    // Index 42 now has an empty name, which the full list shows from then on.
    manifest->GetAllAssetBundles(out);
    Names withEmpty = stored;
    withEmpty.insert(withEmpty.begin(), "");
    EXPECT_EQ(ToNames(out), withEmpty);
}

TEST_F(AssetBundleManifestTest, EntriesStoredOutOfIndexOrderArePutInOrderWithAWarning)
{
    const ManifestData unordered = {
        "Unordered", {{2, "c"}, {0, "a"}, {1, "b"}}, {}, {{2, 0x30, {}}, {0, 0x10, {1}}, {1, 0x20, {2}}}};
    AssetBundleManifest* manifest = Make();
    ASSERT_NE(manifest, nullptr);
    LogCapture capture;
    const ReadResult result = ReadStream(*manifest, StreamForm(unordered, false), false);
    EXPECT_FALSE(result.outOfBounds);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode & kLogModeWarning, kLogModeWarning);
    ExpectMembers(
        Members(*manifest),
        {"Unordered", {{0, "a"}, {1, "b"}, {2, "c"}}, {}, {{0, 0x10, {1}}, {1, 0x20, {2}}, {2, 0x30, {}}}});
    EXPECT_EQ(manifest->GetAssetBundleHash(core::string("c")), SeededHash(0x30));
    AssetBundleManifest::NameList out;
    manifest->GetAllDependencies(core::string("a"), out);
    EXPECT_EQ(ToNames(out), (Names{"b", "c"}));
}

TEST_F(AssetBundleManifestTest, StoredCountsThatCannotFitAreRefusedBeforeAnythingIsSized)
{
    // A valid prefix, then one count or length that the remaining bytes cannot hold.
    struct Case
    {
        const char* what;
        ManifestData data;
        // Which 32-bit word of the little-endian form gets the bad value (from the start).
        size_t wordIndex;
        std::int32_t value;
    };
    const ManifestData one = {"", {{0, "abcd"}}, {0}, {{0, 0x10, {0}}}};
    // Words: name length 0, name count 1, index 2, length 3, "abcd" 4, variant count 5, variant 6,
    // info count 7, index 8, hash 9-12, dependency count 13, dependency 14.
    const Case cases[] = {
        {"name count", one, 1, 0x7FFFFFFF},         {"negative name count", one, 1, -1},
        {"name length", one, 3, 0x7FFFFFF0},        {"variant count", one, 5, 0x40000000},
        {"info count", one, 7, 0x7FFFFFFF},         {"dependency count", one, 13, 0x7FFFFFFF},
        {"negative dependency count", one, 13, -5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestBytes bytes = StreamForm(c.data, false);
        ASSERT_EQ(bytes.size(), 15u * 4);
        for (int i = 0; i < 4; ++i)
            bytes[c.wordIndex * 4 + i] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.value) >> (8 * i));
        AssetBundleManifest* manifest = Make();
        ASSERT_NE(manifest, nullptr);
        LogCapture capture;
        const ReadResult result = ReadStream(*manifest, bytes, false);
        EXPECT_TRUE(result.outOfBounds);
        // Reported as corrupted data (once per bound the position broke: the range ends where
        // the buffer does).
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        EXPECT_FALSE(entries.empty());
        for (const LogCapture::Entry& entry : entries)
            EXPECT_NE(entry.message.find("is corrupted"), std::string::npos) << entry.message;
        // Nothing was sized from the bad value.
        EXPECT_LE(manifest->GetAssetBundleNames().size(), 1u);
        EXPECT_LE(manifest->GetAssetBundlesWithVariant().size(), 1u);
        EXPECT_LE(manifest->GetAssetBundleInfos().size(), 1u);
        for (const AssetBundleInfoEntry& entry : manifest->GetAssetBundleInfos())
            EXPECT_LE(entry.second.AssetBundleDependencies.size(), 1u);
    }
}

TEST_F(AssetBundleManifestTest, LongDependencyChainIsWalkedWithoutRecursion)
{
    constexpr std::int32_t kBundles = 20000;
    ManifestData chain;
    for (std::int32_t i = 0; i < kBundles; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "b%d", i);
        chain.names.push_back({i, name});
        InfoData info{i, 0, {}};
        if (i + 1 < kBundles)
            info.dependencies.push_back(i + 1);
        chain.infos.push_back(info);
    }
    AssetBundleManifest* manifest = MakeFrom(chain);
    ASSERT_NE(manifest, nullptr);
    AssetBundleManifest::NameList out;
    manifest->GetAllDependencies(core::string("b0"), out);
    ASSERT_EQ(out.size(), static_cast<size_t>(kBundles - 1));
    EXPECT_STREQ(out[0].c_str(), "b1");
    EXPECT_STREQ(out[1].c_str(), "b10");
    EXPECT_STREQ(out[out.size() - 1].c_str(), "b9999");
}
} // namespace
