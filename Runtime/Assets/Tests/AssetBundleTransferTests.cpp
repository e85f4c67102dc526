#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace bundletest
{
namespace
{
TestBytes WrittenBytes(AssetBundle& bundle, TransferFlags flags = kNoTransferFlags)
{
    dynamic_array<std::uint8_t> out(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(bundle, out, flags));
    return TestBytes(out.begin(), out.end());
}

std::vector<std::string> Dependencies(const AssetBundle& bundle)
{
    std::vector<std::string> names;
    for (const SharedBundleName& name : bundle.GetDependencies())
        names.emplace_back(name.c_str());
    return names;
}

Description MixedBundle()
{
    Description d;
    d.name = "level assets";
    d.preloadTable = {20, 22, 24, 26};
    // Stored out of key order, with two entries under one key and a non-ASCII byte.
    d.container = {{"b/x.png", 0, 2, 10},
                   {"a/y", 2, 1, 12},
                   {"\xC3"
                    "a",
                    0, 0, 30},
                   {"b/x.png", 3, 1, 14},
                   {"a", 0, 0, 16},
                   {"a/y", 0, 0, 18}};
    d.mainAsset = {"", 1, 3, 16};
    d.runtimeCompatibility = 0xABCD0123u;
    d.bundleName = "levels/forest";
    d.dependencies = {"shared/textures", "", "shared/audio"};
    d.streamedScenes = false;
    d.pathFlags = 2;
    return d;
}
} // namespace

TEST_F(AssetBundleTest, ConstructedBundleHasItsDefaults)
{
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetTypeInfo()->classID, 142);
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_EQ(bundle->GetPathFlags(), 3);
    EXPECT_EQ(bundle->GetHideFlags(), 0x3D);
    EXPECT_TRUE(bundle->IgnoresReferenceTracking());
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_TRUE(bundle->GetPreloadTable().empty());
    EXPECT_EQ(bundle->GetMainAssetInfo().asset.GetInstanceID(), 0);
    EXPECT_STREQ(bundle->GetAssetBundleName(), "");
    EXPECT_FALSE(bundle->IsStreamedSceneAssetBundle());
    EXPECT_EQ(bundle->GetArchiveStorage(), nullptr);
    EXPECT_TRUE(bundle->GetDataFolder().empty());
    EXPECT_FALSE(bundle->IsDataFolderCached());
}

TEST_F(AssetBundleTest, StreamReadSortsTheContainerAndKeepsEqualKeysInReadOrder)
{
    AssetBundle* bundle = MakeBundle(MixedBundle());
    ASSERT_NE(bundle, nullptr);
    const std::vector<std::pair<std::string, InstanceID>> expected = {{"a", 16},
                                                                      {"a/y", 12},
                                                                      {"a/y", 18},
                                                                      {"b/x.png", 10},
                                                                      {"b/x.png", 14},
                                                                      {"\xC3"
                                                                       "a",
                                                                       30}};
    EXPECT_EQ(Entries(bundle->GetAllAssetsRange()), expected);
    EXPECT_STREQ(bundle->GetName(), "level assets");
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 0xABCD0123u);
    EXPECT_STREQ(bundle->GetAssetBundleName(), "levels/forest");
    EXPECT_EQ(Dependencies(*bundle), (std::vector<std::string>{"shared/textures", "", "shared/audio"}));
    EXPECT_EQ(bundle->GetPathFlags(), 2);
    EXPECT_EQ(bundle->GetMainAssetInfo().preloadIndex, 1);
    EXPECT_EQ(bundle->GetMainAssetInfo().preloadSize, 3);
    EXPECT_EQ(bundle->GetMainAssetInfo().asset.GetInstanceID(), 16);
    ASSERT_EQ(bundle->GetPreloadTable().size(), 4u);
    EXPECT_EQ(bundle->GetPreloadTable()[3].GetInstanceID(), 26);
}

TEST_F(AssetBundleTest, WriteGivesTheStreamLayoutInContainerOrderAndReadsBackEqual)
{
    AssetBundle* bundle = MakeBundle(MixedBundle());
    ASSERT_NE(bundle, nullptr);

    // The written form is the stored one with the container in key order.
    Description sorted = MixedBundle();
    sorted.container = {{"a", 0, 0, 16},
                        {"a/y", 2, 1, 12},
                        {"a/y", 0, 0, 18},
                        {"b/x.png", 0, 2, 10},
                        {"b/x.png", 3, 1, 14},
                        {"\xC3"
                         "a",
                         0, 0, 30}};
    const TestBytes written = WrittenBytes(*bundle);
    EXPECT_EQ(written, Encode(sorted));

    AssetBundle* copy = MakeBundle();
    ASSERT_NE(copy, nullptr);
    const ReadOutcome outcome = ReadStream(*copy, written);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(outcome.consumed, written.size());
    EXPECT_EQ(WrittenBytes(*copy), written);
    EXPECT_EQ(Entries(copy->GetAllAssetsRange()), Entries(bundle->GetAllAssetsRange()));
}

TEST_F(AssetBundleTest, ByteSwappedReadEqualsTheNativeRead)
{
    AssetBundle* native = MakeBundle(MixedBundle());
    AssetBundle* swapped = MakeBundle();
    ASSERT_NE(native, nullptr);
    ASSERT_NE(swapped, nullptr);
    const TestBytes bigEndian = Encode(MixedBundle(), true);
    const ReadOutcome outcome =
        ReadStream<SwappedStreamReadTransfer>(*swapped, bigEndian, kTransferSwapEndianess);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(outcome.consumed, bigEndian.size());
    EXPECT_EQ(WrittenBytes(*swapped), WrittenBytes(*native));
    EXPECT_EQ(swapped->GetRuntimeCompatibility(), 0xABCD0123u);
}

namespace
{
// File references of the test: object n is path ID n * 100 of file 0.
class HundredsConverter : public FileReferenceConverter
{
public:
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& out) override
    {
        out = static_cast<InstanceID>(reference.m_PathID / 100);
    }
    void InstanceIDToFileReference(InstanceID id, FileReference& out) override
    {
        out.m_FileID = 0;
        out.m_PathID = static_cast<std::int64_t>(id) * 100;
    }
};
} // namespace

TEST_F(AssetBundleTest, FileReferencesGoThroughTheConverter)
{
    HundredsConverter converter;
    SetFileReferenceConverter(&converter);
    Description d;
    d.preloadTable = {6};
    d.container = {{"k", 0, 1, 4}};
    d.mainAsset = {"", 0, 1, 4};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);

    const TestBytes written = WrittenBytes(*bundle, kTransferReadWriteFromSerializedFile);
    StreamBytes expected(false);
    expected.String("").U32(1).I32(0).I64(600).U32(1).String("k").I32(0).I32(1).I32(0).I64(400);
    expected.I32(0).I32(1).I32(0).I64(400);
    const TestBytes& prefix = expected.Bytes();
    ASSERT_GE(written.size(), prefix.size());
    EXPECT_EQ(TestBytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(prefix.size())),
              prefix);

    AssetBundle* fromFile = MakeBundle();
    ASSERT_NE(fromFile, nullptr);
    EXPECT_FALSE(ReadStream(*fromFile, written, kTransferReadWriteFromSerializedFile).outOfBounds);
    EXPECT_EQ(fromFile->GetPreloadTable()[0].GetInstanceID(), 6);
    EXPECT_EQ(fromFile->GetMainAssetInfo().asset.GetInstanceID(), 4);
    EXPECT_NE(fromFile->GetAssetInfo(4), nullptr);

    // Without the flag the file ID slot is the instance ID and the path ID is skipped.
    AssetBundle* inMemory = MakeBundle();
    ASSERT_NE(inMemory, nullptr);
    EXPECT_FALSE(ReadStream(*inMemory, written).outOfBounds);
    EXPECT_EQ(inMemory->GetPreloadTable()[0].GetInstanceID(), 0);
    EXPECT_EQ(inMemory->GetStemLookup().size(), 1u);
    SetFileReferenceConverter(nullptr);
}

TEST_F(AssetBundleTest, TypeTreeDescribesTheStoredForm)
{
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*bundle, tree, kNoTransferFlags));
    const std::vector<std::string> expected = {
        "0 Base : AssetBundle v3 size-1 meta8000",
        "1 m_Name : string v1 size-1 meta8001",
        "2 Array : Array v1 size-1 meta4001",
        "3 size : int v1 size4 meta1",
        "3 data : char v1 size1 meta1",
        "1 m_PreloadTable : vector v1 size-1 meta8000",
        "2 Array : Array v1 size-1 meta4000",
        "3 size : int v1 size4 meta0",
        "3 data : PPtr<Object> v1 size12 meta0",
        "4 m_FileID : int v1 size4 meta1",
        "4 m_PathID : SInt64 v1 size8 meta1",
        "1 m_Container : map v1 size-1 meta8000",
        "2 Array : Array v1 size-1 meta8000",
        "3 size : int v1 size4 meta0",
        "3 data : pair v1 size-1 meta8000",
        "4 first : string v1 size-1 meta8000",
        "5 Array : Array v1 size-1 meta4001",
        "6 size : int v1 size4 meta1",
        "6 data : char v1 size1 meta1",
        "4 second : AssetInfo v1 size20 meta0",
        "5 preloadIndex : int v1 size4 meta0",
        "5 preloadSize : int v1 size4 meta0",
        "5 asset : PPtr<Object> v1 size12 meta0",
        "6 m_FileID : int v1 size4 meta1",
        "6 m_PathID : SInt64 v1 size8 meta1",
        "1 m_MainAsset : AssetInfo v1 size20 meta0",
        "2 preloadIndex : int v1 size4 meta0",
        "2 preloadSize : int v1 size4 meta0",
        "2 asset : PPtr<Object> v1 size12 meta0",
        "3 m_FileID : int v1 size4 meta1",
        "3 m_PathID : SInt64 v1 size8 meta1",
        "1 m_RuntimeCompatibility : unsigned int v1 size4 meta0",
        "1 m_AssetBundleName : string v1 size-1 meta8000",
        "2 Array : Array v1 size-1 meta4001",
        "3 size : int v1 size4 meta1",
        "3 data : char v1 size1 meta1",
        "1 m_Dependencies : vector v1 size-1 meta8000",
        "2 Array : Array v1 size-1 metac000",
        "3 size : int v1 size4 meta0",
        "3 data : string v1 size-1 meta8000",
        "4 Array : Array v1 size-1 meta4001",
        "5 size : int v1 size4 meta1",
        "5 data : char v1 size1 meta1",
        "1 m_IsStreamedSceneAssetBundle : bool v1 size1 meta4000",
        "1 m_PathFlags : int v1 size4 meta0",
    };
    const std::vector<std::string> actual = DescribeTree(tree);
    for (size_t i = 0; i < actual.size() || i < expected.size(); ++i)
        EXPECT_EQ(i < actual.size() ? actual[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
            << i;
}

TEST_F(AssetBundleTest, RemapVisitsEveryReferenceAndRebuildsTheTables)
{
    Description d;
    d.preloadTable = {2, 4};
    d.container = {{"a", 0, 2, 6}, {"b", 0, 0, 8}};
    d.mainAsset = {"", 0, 0, 6};
    d.bundleName = "names are not references";
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);

    struct AddThousand : InstanceIDMapping
    {
        InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id + 1000;
        }
        std::vector<InstanceID> seen;
    };
    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write back" : "observe");
        AddThousand mapping;
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetIDMapping(&mapping);
        bundle->VirtualTransferRemap(remap);
        const InstanceID offset = writeBack ? 1000 : 0;
        EXPECT_EQ(mapping.seen, (std::vector<InstanceID>{2, 4, 6, 8, 6}));
        EXPECT_EQ(bundle->GetPreloadTable()[1].GetInstanceID(), 4 + offset);
        EXPECT_EQ(bundle->GetMainAssetInfo().asset.GetInstanceID(), 6 + offset);
        EXPECT_EQ(bundle->GetAssetInfo(8 + offset), &bundle->GetContainer().rbegin()->second);
        EXPECT_EQ(bundle->GetAssetInfo(8 + 1000 - offset), nullptr);
    }
    EXPECT_STREQ(bundle->GetAssetBundleName(), "names are not references");
}

namespace
{
// The stored forms of older layouts, with the root typed as the bundle's class.
struct Version1Form
{
    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name", kMetaFlagStringArray);
        transfer.TransferWithTypeString(container, "m_Container", "map");
        transfer.Transfer(mainAsset, "m_MainAsset");
    }
    core::string name;
    dynamic_array<std::pair<core::string, PPtr<Object>>> container;
    PPtr<Object> mainAsset;
};

// Version 2: the stamp is not read even when present; the path flags stored first, in 16 bits.
struct Version2Form
{
    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name", kMetaFlagStringArray);
        transfer.Transfer(pathFlags, "m_PathFlags");
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.Transfer(mainAsset, "m_MainAsset");
        transfer.Transfer(runtimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(isStreamed, "m_IsStreamedSceneAssetBundle");
    }
    core::string name;
    std::uint16_t pathFlags = 1;
    dynamic_array<PPtr<Object>> preloadTable;
    AssetInfo mainAsset;
    // Present, but version 2 data is not asked for it.
    std::uint32_t runtimeCompatibility = 7;
    bool isStreamed = true;
};

template <typename Form>
bool SafeRead(AssetBundle& bundle, Form& form)
{
    StoredForm stored;
    MakeStoredForm(form, stored);
    TestBytes data = stored.bytes;
    data.resize(data.size() + 8, 0xEE);
    TestCacheSource source(data, 16);
    SafeReadTransfer reader;
    const bool begun =
        reader.BeginObject(stored.tree.Root(), 0, stored.bytes.size(), kNoTransferFlags, kMemBaseObject);
    reader.Bind(source.Cacher());
    SafeReadObject(bundle, reader);
    reader.EndRead();
    return begun && !reader.HasFailed();
}
} // namespace

TEST_F(AssetBundleTest, SafeReadOfVersion1GivesEmptySlicesAndNoStamp)
{
    Version1Form form;
    form.name = "old";
    form.container.push_back({core::string("tex/b.png"), PPtr<Object>(8)});
    form.container.push_back({core::string("tex/a.png"), PPtr<Object>(6)});
    form.container.push_back({core::string("tex/b.png"), PPtr<Object>(4)});
    form.mainAsset = PPtr<Object>(6);
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(SafeRead(*bundle, form));

    EXPECT_STREQ(bundle->GetName(), "old");
    EXPECT_EQ(Entries(bundle->GetAllAssetsRange()),
              (std::vector<std::pair<std::string, InstanceID>>{
                  {"tex/a.png", 6}, {"tex/b.png", 8}, {"tex/b.png", 4}}));
    for (const AssetContainer::value_type& entry : bundle->GetContainer())
    {
        EXPECT_EQ(entry.second.preloadIndex, 0);
        EXPECT_EQ(entry.second.preloadSize, 0);
    }
    EXPECT_TRUE(bundle->GetPreloadTable().empty());
    EXPECT_EQ(bundle->GetMainAssetInfo().asset.GetInstanceID(), 6);
    EXPECT_EQ(bundle->GetMainAssetInfo().preloadSize, 0);
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 0u);
    EXPECT_EQ(bundle->GetPathFlags(), 3);
    // The stem lookup's entry, keyed by the stem.
    EXPECT_EQ(Entries(bundle->GetPathRange("a")),
              (std::vector<std::pair<std::string, InstanceID>>{{"a", 6}}));
}

TEST_F(AssetBundleTest, SafeReadOfVersion2ReadsFieldsByNameAndLeavesTheStampAtZero)
{
    Version2Form form;
    form.name = "v2";
    form.preloadTable.push_back(PPtr<Object>(40));
    form.mainAsset.preloadSize = 1;
    form.mainAsset.asset = PPtr<Object>(42);
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(SafeRead(*bundle, form));

    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 0u);
    EXPECT_EQ(bundle->GetPathFlags(), 1); // converted from 16 bits
    EXPECT_TRUE(bundle->IsStreamedSceneAssetBundle());
    ASSERT_EQ(bundle->GetPreloadTable().size(), 1u);
    EXPECT_EQ(bundle->GetPreloadTable()[0].GetInstanceID(), 40);
    EXPECT_EQ(bundle->GetMainAssetInfo().asset.GetInstanceID(), 42);
    EXPECT_TRUE(bundle->GetContainer().empty());
}

TEST_F(AssetBundleTest, StoredTypesComeFromTheInstalledQueryInOneCall)
{
    static std::vector<std::vector<InstanceID>> s_Calls;
    s_Calls.clear();
    SetAssetStoredTypeQuery(
        [](const InstanceID* ids, size_t count, const TypeInfo** types)
        {
            s_Calls.emplace_back(ids, ids + count);
            for (size_t i = 0; i < count; ++i)
                types[i] = ids[i] == 4 ? TypeOf<AssetBundle>() : nullptr;
        });
    Description d;
    d.container = {{"b", 0, 0, 4}, {"a", 0, 0, 2}, {"c", 0, 0, 0}};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0], (std::vector<InstanceID>{2, 4, 0}));
    EXPECT_EQ(bundle->GetStoredType(4), TypeOf<AssetBundle>());
    EXPECT_EQ(bundle->GetStoredType(2), nullptr);
    EXPECT_EQ(bundle->GetStoredType(0), nullptr);
    EXPECT_EQ(bundle->GetStoredType(99), nullptr);
}

TEST_F(AssetBundleTest, CorruptCountsAreRefusedWithoutSizingAnything)
{
    struct Case
    {
        const char* what;
        size_t countOffset; // where the count lies in the encoded bytes
        std::uint32_t count;
    };
    Description d;
    d.name = "n"; // 8 bytes of name
    d.preloadTable = {2};
    d.container = {{"key", 0, 1, 2}};
    d.dependencies = {"dep"};
    const TestBytes valid = Encode(d);
    // name 8, preload count at 8, one reference 12, container count at 24, its key length at 28.
    const size_t dependencyCount = valid.size() - 4 /*flags*/ - 4 /*bool*/ - 8 /*"dep"*/ - 4;
    const Case cases[] = {
        {"preload count", 8, 0x7FFFFFFFu},    {"negative preload count", 8, 0xFFFFFFFFu},
        {"container count", 24, 0x7FFFFFFFu}, {"container count just past the data", 24, 4},
        {"key length", 28, 0x7FFFFFF0u},      {"dependency count", dependencyCount, 0x40000000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestBytes corrupt = valid;
        for (int i = 0; i < 4; ++i)
            corrupt[c.countOffset + i] = static_cast<std::uint8_t>(c.count >> (8 * i));
        AssetBundle* bundle = MakeBundle();
        ASSERT_NE(bundle, nullptr);
        LogCapture log;
        const ReadOutcome outcome = ReadStream(*bundle, corrupt);
        EXPECT_TRUE(outcome.outOfBounds);
        EXPECT_FALSE(log.Entries().empty()) << "the corruption is reported";
        EXPECT_LE(bundle->GetPreloadTable().size(), 1u);
        EXPECT_LE(bundle->GetContainer().size(), 1u);
        EXPECT_LE(bundle->GetDependencies().size(), 1u);
    }
    // The offsets above name the counts of the valid encoding.
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(ReadStream(*bundle, valid).outOfBounds);
    EXPECT_EQ(valid[dependencyCount], 1u);
    EXPECT_EQ(valid[24], 1u);
    EXPECT_EQ(valid[28], 3u);
}

TEST_F(AssetBundleTest, SafeReadRefusesACorruptContainerCount)
{
    Version1Form form;
    form.container.push_back({core::string("a"), PPtr<Object>(2)});
    StoredForm stored;
    MakeStoredForm(form, stored);
    // Name (4 bytes), then the container count.
    stored.bytes[4] = 0xFF;
    stored.bytes[5] = 0xFF;
    stored.bytes[6] = 0xFF;
    stored.bytes[7] = 0x7F;
    TestCacheSource source(stored.bytes, 16);
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    LogCapture log;
    SafeReadTransfer reader;
    ASSERT_TRUE(
        reader.BeginObject(stored.tree.Root(), 0, stored.bytes.size(), kNoTransferFlags, kMemBaseObject));
    reader.Bind(source.Cacher());
    SafeReadObject(*bundle, reader);
    reader.EndRead();
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_FALSE(log.Entries().empty());
}
} // namespace bundletest
