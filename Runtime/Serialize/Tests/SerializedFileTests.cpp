#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Local/Tests/TemporaryFolder.h"

using namespace serializedtest;

namespace
{
struct ReadResult
{
    bool consistent;
    bool usedSafeRead;
    std::int32_t value;
    std::string text;
    float scale;
};

ReadResult ReadAsset(SerializedFile& file, std::int64_t id, SerializedTestAsset& asset)
{
    ReadResult result{};
    TypeTree* tree = nullptr;
    result.consistent = file.ReadObject(id, 1, true, &tree, &result.usedSafeRead, asset);
    result.value = asset.m_Value;
    result.text = asset.m_Text.c_str();
    result.scale = asset.m_Scale;
    return result;
}

std::vector<std::string> ErrorMessages(const LogCapture& capture)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
        messages.push_back(entry.message);
    return messages;
}
} // namespace

TEST_F(SerializedFileTest, EveryReadableVersionOpensAndItsObjectsRead)
{
    struct Case
    {
        std::uint32_t version;
        bool bigEndian;
        // Version 3 trees keep no meta flags, so their string lacks its alignment mark: the safe
        // reader finds no padding, and a text of four characters needs none.
        bool differsFromCurrentLayout;
        const char* text = "hello";
    };
    const Case cases[] = {
        {2, false, false},  {3, false, true, "four"}, {5, false, false},  {6, false, false},
        {7, false, false},  {8, false, false},        {8, true, false},   {9, false, false},
        {10, false, false}, {11, false, false},       {12, false, false}, {13, false, false},
        {14, false, false}, {15, false, false},       {16, false, false}, {17, false, false},
        {17, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.bigEndian ? " big-endian" : ""));
        FileDescription description = AssetFile(c.version, c.bigEndian);
        description.objects[0].data = AssetBytes(7, c.text, 2.5f, c.bigEndian);
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        EXPECT_EQ(file->IsBigEndian(), c.bigEndian);
        EXPECT_TRUE(file->HasTypeTrees());
        ASSERT_EQ(file->GetObjects().size(), 2u);
        EXPECT_EQ(file->GetObjectType(1), TypeOf<SerializedTestAsset>());
        EXPECT_EQ(file->GetLastLocalID(), 5);

        SerializedTestAsset* asset = MakeAsset();
        const ReadResult first = ReadAsset(file.Get(), 1, *asset);
        EXPECT_TRUE(first.consistent);
        EXPECT_EQ(first.usedSafeRead, c.differsFromCurrentLayout);
        EXPECT_EQ(first.value, 7);
        EXPECT_EQ(first.text, c.text);
        EXPECT_EQ(first.scale, 2.5f);
        EXPECT_TRUE(asset->IsPersistent());
        const ReadResult second = ReadAsset(file.Get(), 5, *asset);
        EXPECT_TRUE(second.consistent);
        EXPECT_EQ(second.value, -3);
        EXPECT_EQ(second.text, "");
        EXPECT_EQ(second.scale, -1.0f);
        EXPECT_EQ(file->GetTypes()[0].m_LayoutComparison,
                  c.differsFromCurrentLayout ? kLayoutDiffers : kLayoutEqual);
        DeleteObject(asset);
    }
}

TEST_F(SerializedFileTest, FilesWithoutTypeTreesUseTheStreamReadersInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        FileDescription description = AssetFile(17, bigEndian, false);
        description.objects[0].localIdentifier = 0x123456789A;
        description.objects[1].localIdentifier = 0x7FFFFFFF00000001;
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        EXPECT_FALSE(file->HasTypeTrees());
        EXPECT_EQ(file->GetObjectTypeTree(0x123456789A), nullptr);
        // Both halves of a 64-bit identifier follow the file's byte order.
        EXPECT_EQ(file->GetLastLocalID(), 0x7FFFFFFF00000001);
        SerializedTestAsset* asset = MakeAsset();
        const ReadResult read = ReadAsset(file.Get(), 0x123456789A, *asset);
        EXPECT_TRUE(read.consistent);
        EXPECT_FALSE(read.usedSafeRead);
        EXPECT_EQ(read.value, 7);
        EXPECT_EQ(read.text, "hello");
        EXPECT_EQ(read.scale, 2.5f);
        EXPECT_EQ(file->GetTypes()[0].m_LayoutComparison, kLayoutNotCompared);
        DeleteObject(asset);
    }
}

TEST_F(SerializedFileTest, FileInsideAHoldingFileCountsFromItsStartOffset)
{
    FileDescription description = AssetFile(17, false);
    description.leadingBytes = 36;
    description.trailingBytes = 10;
    const Bytes bytes = WriteSerializedFile(description);
    OpenedFile file;
    ASSERT_EQ(file.Open(bytes, 0, 36), kSerializedFileOpenSuccess);
    EXPECT_EQ(file->GetStartOffset(), 36u);
    SerializedTestAsset* asset = MakeAsset();
    EXPECT_EQ(ReadAsset(file.Get(), 1, *asset).text, "hello");
    DeleteObject(asset);

    // The same file without its start offset is not a serialized file.
    OpenedFile misplaced;
    EXPECT_EQ(misplaced.Open(bytes), kSerializedFileOpenInvalid);
}

TEST_F(SerializedFileTest, ReorderedStoredLayoutIsReadThroughTheSafeReader)
{
    std::vector<Node> tree = AssetTree();
    // m_Scale stored first.
    std::vector<Node> reordered = {tree[0], tree[6], tree[1], tree[2], tree[3], tree[4], tree[5]};
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        FileDescription description;
        description.bigEndian = bigEndian;
        description.types.push_back(AssetType(reordered));
        ByteWriter data(bigEndian);
        data.F32(4.0f);
        data.I32(11);
        data.I32(3);
        data.Raw({'a', 'b', 'c'});
        data.Align4();
        // Bytes the stored tree does not describe are left unread and not reported.
        data.U32(0xDEADBEEF);
        description.objects.push_back(AssetObject(17, 2, data.Get()));
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        SerializedTestAsset* asset = MakeAsset();
        LogCapture capture;
        const ReadResult read = ReadAsset(file.Get(), 2, *asset);
        EXPECT_TRUE(read.usedSafeRead);
        EXPECT_TRUE(read.consistent);
        EXPECT_EQ(read.value, 11);
        EXPECT_EQ(read.text, "abc");
        EXPECT_EQ(read.scale, 4.0f);
        EXPECT_EQ(asset->m_ResetCount, 1);
        EXPECT_TRUE(capture.Entries().empty());
        EXPECT_EQ(file->GetTypes()[0].m_LayoutComparison, kLayoutDiffers);
        DeleteObject(asset);
    }
}

TEST_F(SerializedFileTest, StreamReadOfAnotherSizeIsReportedAndKeepsWhatWasRead)
{
    struct Case
    {
        std::int32_t extraBytes;
        const char* message;
    };
    const Case cases[] = {
        {4, "Mismatched serialization in the builtin class 'SerializedTestAsset'. (Read 20 bytes but "
            "expected 24 "
            "bytes)"},
        // The read stops at the object's end: the cursor reports the file as corrupted.
        {-4,
         "The file 'test.assets' is corrupted! Remove it and launch moxel again!\n[Position out of bounds!]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extraBytes);
        FileDescription description = AssetFile(17, false, false);
        description.objects.resize(1);
        description.objects[0].data.resize(description.objects[0].data.size() + 8, 0);
        description.objects[0].byteSize = static_cast<std::uint32_t>(20 + c.extraBytes);
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        SerializedTestAsset* asset = MakeAsset();
        LogCapture capture;
        const ReadResult read = ReadAsset(file.Get(), 1, *asset);
        EXPECT_FALSE(read.consistent);
        EXPECT_EQ(read.value, 7);
        EXPECT_EQ(read.text, "hello");
        const std::vector<std::string> messages = ErrorMessages(capture);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        DeleteObject(asset);
    }
}

TEST_F(SerializedFileTest, MissingObjectLeavesTheObjectAndTheTreeAlone)
{
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(AssetFile(17, false))), kSerializedFileOpenSuccess);
    SerializedTestAsset* asset = MakeAsset();
    asset->m_Value = 99;
    TypeTree* tree = reinterpret_cast<TypeTree*>(&file);
    bool usedSafeRead = true;
    LogCapture capture;
    EXPECT_FALSE(file->ReadObject(3, 1, true, &tree, &usedSafeRead, *asset));
    EXPECT_EQ(asset->m_Value, 99);
    EXPECT_FALSE(asset->IsPersistent());
    EXPECT_EQ(tree, reinterpret_cast<TypeTree*>(&file));
    EXPECT_FALSE(usedSafeRead);
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_FALSE(file->HasObject(3));
    EXPECT_EQ(file->GetObjectType(3), nullptr);
    DeleteObject(asset);
}

TEST_F(SerializedFileTest, EngineVersionIsComparedOnlyWithoutTypeTreesAndWithObjects)
{
    struct Case
    {
        const char* engineVersion;
        bool typeTrees;
        bool objects;
        std::uint32_t options;
        bool opens;
    };
    const Case cases[] = {
        {"2017.1.0f3", false, true, 0, true},
        {"2017.1.0f3\n2", false, true, 0, true},
        {"2017.1.0f3\n3", false, true, 0, false},
        {"5.6.0f1", false, true, 0, false},
        {"5.6.0f1", true, true, 0, true},
        {"5.6.0f1", false, false, 0, true},
        {"5.6.0f1", false, true, kSerializedFileBuiltinResources, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.engineVersion << " trees " << c.typeTrees << " objects " << c.objects);
        FileDescription description = AssetFile(17, false, c.typeTrees);
        description.engineVersion = c.engineVersion;
        if (!c.objects)
            description.objects.clear();
        OpenedFile file;
        LogCapture capture;
        const int result = file.Open(WriteSerializedFile(description), c.options, 0, -1, "data/level0");
        EXPECT_EQ(result, c.opens ? kSerializedFileOpenSuccess : kSerializedFileOpenInvalid);
        if (c.opens)
            EXPECT_TRUE(capture.Entries().empty());
        else
            EXPECT_EQ(ErrorMessages(capture),
                      std::vector<std::string>{std::string("Invalid serialized file version. File: "
                                                           "\"data/level0\". Expected version: 2017.1.0f3. "
                                                           "Actual version: ") +
                                               c.engineVersion + "."});
    }
}

TEST_F(SerializedFileTest, FilesArchivesAndTheBuildCarryOneVersionText)
{
    // The text files without type trees must carry is the build's own, which new archive headers
    // carry as well, so what this build writes it reads back.
    EXPECT_STREQ(kSerializedFileEngineVersion, GetShortBuildVersion());
    EXPECT_EQ(ArchiveStorageHeader().engineVersion, GetShortBuildVersion());
    EXPECT_EQ(std::strlen(GetShortBuildVersion()), 10u);

    FileDescription description = AssetFile(17, false, false);
    description.engineVersion = GetShortBuildVersion();
    OpenedFile file;
    EXPECT_EQ(file.Open(WriteSerializedFile(description), 0, 0, -1, "data/level0"), kSerializedFileOpenSuccess);
    EXPECT_STREQ(file->GetEngineVersion().c_str(), GetShortBuildVersion());
}

TEST_F(SerializedFileTest, BuiltinResourcesObjectsGetAllHideFlags)
{
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(AssetFile(17, false)), kSerializedFileBuiltinResources),
              kSerializedFileOpenSuccess);
    EXPECT_EQ(file->GetOptions(), kSerializedFileBuiltinResources | kSerializedFileAlwaysSet);
    SerializedTestAsset* asset = MakeAsset();
    ReadAsset(file.Get(), 1, *asset);
    EXPECT_EQ(asset->GetHideFlags(), 0x3F);
    DeleteObject(asset);
}

TEST_F(SerializedFileTest, OnlyThePlayersBuildTargetsAreAccepted)
{
    const std::int32_t accepted[] = {2, 3, 4, 5, 6, 7, 17, 19, 21, 24, 25, 27};
    for (std::int32_t target : accepted)
    {
        SCOPED_TRACE(target);
        FileDescription description = AssetFile(17, false);
        description.buildTarget = target;
        OpenedFile file;
        EXPECT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        EXPECT_EQ(file->GetBuildTarget(), target);
    }
    for (std::int32_t target : {9, 1, -2, 28})
    {
        SCOPED_TRACE(target);
        FileDescription description = AssetFile(17, false);
        description.buildTarget = target;
        OpenedFile file;
        LogCapture capture;
        EXPECT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenInvalid);
        EXPECT_EQ(
            ErrorMessages(capture),
            std::vector<std::string>{
                "The file can not be loaded because it was created for another build target that is not "
                "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                "target platform that it is used by.\nFile's Build target is: " +
                std::to_string(target) + "\n"});
    }
}

TEST_F(SerializedFileTest, BadHeaderFieldsAreRefusedSilently)
{
    const Bytes good = WriteSerializedFile(AssetFile(17, false));
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    struct Case
    {
        const char* what;
        std::optional<std::uint32_t> metadataSize, fileSize, version, dataOffset;
        std::optional<std::uint8_t> endianness;
        int expected;
    };
    const Case cases[] = {
        {"metadata size all ones", 0xFFFFFFFFu, {}, {}, {}, {}, kSerializedFileOpenInvalid},
        {"version 1", {}, {}, 1u, {}, {}, kSerializedFileOpenInvalid},
        {"version 18 is too new", {}, {}, 18u, {}, {}, kSerializedFileOpenTooNew},
        {"version 0xFFFFFFFF is too new", {}, {}, 0xFFFFFFFFu, {}, {}, kSerializedFileOpenTooNew},
        {"file size past the holding file", {}, size + 1, {}, {}, {}, kSerializedFileOpenInvalid},
        {"file size below the data offset", {}, 100u, {}, 101u, {}, kSerializedFileOpenInvalid},
        {"file size 0", {}, 0u, {}, 0u, {}, kSerializedFileOpenInvalid},
        {"file size all ones", {}, 0xFFFFFFFFu, {}, {}, {}, kSerializedFileOpenInvalid},
        {"metadata past the file", size - 19, {}, {}, {}, {}, kSerializedFileOpenInvalid},
        {"metadata size beyond 4 GiB", 0xFFFFFFFEu, {}, {}, {}, {}, kSerializedFileOpenInvalid},
        {"endianness 2", {}, {}, {}, {}, 2, kSerializedFileOpenInvalid},
        {"data offset past the objects", {}, {}, {}, size - 4, {}, kSerializedFileOpenInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        if (c.metadataSize)
            PutBigEndianWord(bytes, 0, *c.metadataSize);
        if (c.fileSize)
            PutBigEndianWord(bytes, 4, *c.fileSize);
        if (c.version)
            PutBigEndianWord(bytes, 8, *c.version);
        if (c.dataOffset)
            PutBigEndianWord(bytes, 12, *c.dataOffset);
        if (c.endianness)
            bytes[16] = *c.endianness;
        OpenedFile file;
        LogCapture capture;
        EXPECT_EQ(file.Open(bytes), c.expected);
        EXPECT_TRUE(capture.Entries().empty());
    }

    // Fewer than 20 bytes available, in the holding file or as given.
    OpenedFile shortFile;
    EXPECT_EQ(shortFile.Open(Bytes(good.begin(), good.begin() + 19)), kSerializedFileOpenInvalid);
    OpenedFile shortSize;
    EXPECT_EQ(shortSize.Open(good, 0, 0, 19), kSerializedFileOpenInvalid);
    OpenedFile shorterThanFile;
    EXPECT_EQ(shorterThanFile.Open(good, 0, 0, size - 1), kSerializedFileOpenInvalid);
}

TEST_F(SerializedFileTest, OldLayoutHeaderChecks)
{
    const Bytes good = WriteSerializedFile(AssetFile(8, false));
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    struct Case
    {
        const char* what;
        std::optional<std::uint32_t> metadataSize, fileSize;
        std::optional<std::uint8_t> trailingEndianness;
    };
    const Case cases[] = {
        {"metadata size 0", 0u, {}, {}},
        {"file size below the metadata size", size + 1, size, {}},
        {"file size past the holding file", {}, size + 1, {}},
        {"endianness byte 7", {}, {}, 7},
        {"metadata block one byte short", {}, size - 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        const std::uint32_t storedMetadataSize = (std::uint32_t(good[0]) << 24) |
                                                 (std::uint32_t(good[1]) << 16) |
                                                 (std::uint32_t(good[2]) << 8) | good[3];
        if (c.metadataSize)
            PutBigEndianWord(bytes, 0, *c.metadataSize);
        if (c.fileSize)
            PutBigEndianWord(bytes, 4, *c.fileSize);
        if (c.trailingEndianness)
            bytes[size - storedMetadataSize] = *c.trailingEndianness;
        OpenedFile file;
        EXPECT_EQ(file.Open(bytes), kSerializedFileOpenInvalid);
    }
}

TEST_F(SerializedFileTest, BadCountsIndexesAndRangesInTheMetadataAreRefused)
{
    struct Case
    {
        const char* what;
        std::uint32_t version;
        void (*damage)(FileDescription&);
    };
    const Case cases[] = {
        {"negative type count", 17, [](FileDescription& f) { f.typeCount = -1; }},
        {"type count beyond the metadata", 17, [](FileDescription& f) { f.typeCount = 0x7FFFFFFF; }},
        {"negative object count", 17, [](FileDescription& f) { f.objectCount = -5; }},
        {"object count beyond the metadata", 17, [](FileDescription& f) { f.objectCount = 0x10000000; }},
        {"script type count beyond the metadata", 17,
         [](FileDescription& f) { f.scriptTypeCount = 0x01000000; }},
        {"negative external count", 17, [](FileDescription& f) { f.externalCount = -1; }},
        {"external count beyond the metadata", 17, [](FileDescription& f) { f.externalCount = 1000000; }},
        {"type index at the type count", 17, [](FileDescription& f) { f.objects[1].type = 1; }},
        {"negative type index", 17, [](FileDescription& f) { f.objects[0].type = -1; }},
        {"version-16 type index past the table", 16, [](FileDescription& f) { f.objects[0].type = 3; }},
        {"object past the file", 17, [](FileDescription& f) { f.objects[1].byteSize = 0x1000; }},
        {"object range that wraps 32 bits", 17,
         [](FileDescription& f)
         {
             f.objects[1].byteStart = 0xFFFFFFF0u;
             f.objects[1].byteSize = 0x20;
         }},
        {"old-layout object reaching into the metadata", 8,
         [](FileDescription& f) { f.objects[1].byteSize = 64; }},
        {"descending identifiers", 17, [](FileDescription& f) { f.objects[1].localIdentifier = 0; }},
        {"equal identifiers", 17, [](FileDescription& f) { f.objects[1].localIdentifier = 1; }},
        {"metadata left over", 17, [](FileDescription& f) { f.extraMetadata = {0}; }},
        {"version-15 objects without any type record", 15,
         [](FileDescription& f)
         {
             f.types.clear();
             f.typeCount = 0;
         }},
        {"stored array without its element", 17,
         [](FileDescription& f) { f.types[0].tree.erase(f.types[0].tree.begin() + 5); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileDescription description = AssetFile(c.version, false);
        c.damage(description);
        OpenedFile file;
        LogCapture capture;
        EXPECT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenInvalid);
    }
}

TEST_F(SerializedFileTest, EveryTruncationOfTheMetadataIsRefused)
{
    for (std::uint32_t version : {5u, 8u, 11u, 14u, 17u})
    {
        SCOPED_TRACE(version);
        FileDescription description = AssetFile(version, false);
        description.externals.push_back({"", {1, 2, 3, 4}, 0, "other.assets"});
        description.scriptTypes.push_back({1, 40});
        const Bytes good = WriteSerializedFile(description);
        OpenedFile reference;
        ASSERT_EQ(reference.Open(good), kSerializedFileOpenSuccess);
        SerializedFileHeader header;
        DecodeSerializedFileHeader(good.data(), header);
        // A smaller stored metadata size cuts the block: no prefix of it is a whole metadata block.
        const std::uint32_t stored = header.metadataSize;
        const std::uint32_t minimum = version >= 9 ? 0 : 1;
        for (std::uint32_t cut = minimum; cut < stored; ++cut)
        {
            Bytes bytes = good;
            PutBigEndianWord(bytes, 0, cut);
            if (version < 9)
            {
                // Keep the trailing block where the file says it is: drop the bytes cut from it.
                bytes.erase(bytes.begin() + (bytes.size() - (stored - cut)), bytes.end());
                PutBigEndianWord(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
            }
            OpenedFile file;
            LogCapture capture;
            ASSERT_EQ(file.Open(bytes), kSerializedFileOpenInvalid) << "metadata cut to " << cut;
        }
    }
}

TEST_F(SerializedFileTest, FileOfMoreThanFourGigabytesCannotBeOpened)
{
    OpenedFile atLimit;
    LogCapture limitCapture;
    // Zeros: the size passes, the header does not.
    EXPECT_EQ(atLimit.Open(Bytes(64, 0), 0, 0, -1, "big.assets", 0xFFFFFFFFull), kSerializedFileOpenInvalid);
    EXPECT_TRUE(limitCapture.Entries().empty());
    EXPECT_EQ(atLimit->GetAvailableLength(), 0xFFFFFFFFull);

    OpenedFile tooLarge;
    LogCapture capture;
    EXPECT_EQ(tooLarge.Open(Bytes(64, 0), 0, 0, -1, "big.assets", 0x100000000ull),
              kSerializedFileOpenTooLarge);
    EXPECT_EQ(
        ErrorMessages(capture),
        std::vector<std::string>{
            "Serialized file size of 4.00 GB (4294967296 bytes) exceeds maximum. File name: big.assets.  "
            "Serialized files over 4.00 GB (4294967295 bytes) cannot be loaded by the player.  Some likely "
            "ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting "
            "their "
            "serialized size e.g. limiting the maximum texture sizes."});
}

TEST_F(SerializedFileTest, ScriptTypesExternalsAndObjectInfo)
{
    FileDescription description = AssetFile(17, true);
    description.types[0].scriptTypeIndex = 1;
    description.scriptTypes = {{0, 7}, {2, 0x1122334455}};
    description.externals = {{"unused", {1, 2, 3, 4}, 3, "library/a.assets"},
                             {"", {0, 0, 14, 0}, 0, "resources/b"}};
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
    ASSERT_EQ(file->GetExternalCount(), 2u);
    EXPECT_STREQ(file->GetExternal(0).path.c_str(), "library/a.assets");
    EXPECT_EQ(file->GetExternal(0).guid, GUID(1, 2, 3, 4));
    EXPECT_EQ(file->GetExternal(0).type, 3);
    EXPECT_EQ(file->GetExternal(1).guid, GUID(0, 0, 14, 0));

    const TypeInfo* type = nullptr;
    FileReference script = {};
    MemLabelIdentifier label = kMemTempAlloc;
    file->SetObjectMemoryLabel(kMemTypeTree);
    ASSERT_TRUE(file->GetObjectInfo(5, &type, &script, &label));
    EXPECT_EQ(type, TypeOf<SerializedTestAsset>());
    EXPECT_EQ(script.m_FileID, 2);
    EXPECT_EQ(script.m_PathID, 0x1122334455);
    EXPECT_EQ(label, kMemTypeTree);
    EXPECT_FALSE(file->GetObjectInfo(6, &type, &script, &label));

    // No script, and a stored index past the script table, give the null script reference.
    for (std::int16_t index : {std::int16_t(-1), std::int16_t(2)})
    {
        file->GetTypes()[0].m_ScriptTypeIndex = index;
        ASSERT_TRUE(file->GetObjectInfo(1, nullptr, &script, nullptr));
        EXPECT_EQ(script.m_FileID, -1);
        EXPECT_EQ(script.m_PathID, 0);
    }
}

TEST_F(SerializedFileTest, LocalIdentifierListsAndAnEmptyFile)
{
    FileDescription description = AssetFile(17, false);
    TypeRecord unknown;
    unknown.classID = 31337;
    unknown.tree = {{0, "Unknown", "Base", 0}};
    description.types.push_back(unknown);
    ObjectRecord placeholderObject;
    placeholderObject.localIdentifier = 3;
    placeholderObject.type = 1;
    description.objects.insert(description.objects.begin() + 1, placeholderObject);
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
    ASSERT_NE(file->GetObjectType(3), nullptr);
    EXPECT_EQ(file->GetObjectType(3)->classID, 31337);
    dynamic_array<std::int64_t> ids(kMemTempAlloc);
    file->CollectLocalIDs(ids);
    EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.end()), (std::vector<std::int64_t>{1, 5}));
    ids.clear();
    file->CollectLocalIDsUnfiltered(ids);
    EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.end()), (std::vector<std::int64_t>{1, 3, 5}));

    FileDescription empty = AssetFile(17, false);
    empty.objects.clear();
    OpenedFile emptyFile;
    ASSERT_EQ(emptyFile.Open(WriteSerializedFile(empty)), kSerializedFileOpenSuccess);
    EXPECT_EQ(emptyFile->GetLastLocalID(), 0);
}

TEST_F(SerializedFileTest, AddedExternalsNeverMoveAndReferenceCounting)
{
    SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
    EXPECT_EQ(file->GetBuildTarget(), -2);
    EXPECT_EQ(file->GetObjectMemoryLabel(), kMemBaseObject);
    // No cacher attached: nothing to read.
    EXPECT_EQ(file->ReadHeader(0), kSerializedFileOpenSuccess);
    ExternalFileEntry entry;
    entry.type = 2;
    entry.path = "first";
    ASSERT_TRUE(file->AddExternal(entry));
    const ExternalFileEntry* first = &file->GetExternal(0);
    for (int i = 1; i < 2100; ++i)
    {
        entry.path = std::to_string(i).c_str();
        ASSERT_TRUE(file->AddExternal(entry));
    }
    EXPECT_EQ(file->GetExternalCount(), 2100u);
    EXPECT_EQ(&file->GetExternal(0), first);
    EXPECT_STREQ(file->GetExternal(0).path.c_str(), "first");
    EXPECT_STREQ(file->GetExternal(2099).path.c_str(), "2099");
    file->Retain();
    EXPECT_EQ(file->GetReferenceCount(), 2);
    file->Release();
    EXPECT_EQ(file->GetReferenceCount(), 1);
    file->Release();
}

TEST(SerializedFileFormat, ReferencedClassNames)
{
    struct Case
    {
        const char* type;
        const char* className;
        const char* scriptClassName;
    };
    const Case cases[] = {
        {"PPtr<Texture2D>", "Texture2D", ""},
        {"PPtr<$PlayerController>", "", "PlayerController"},
        {"PPtr<", "", ""},
        {"PPtr<$", "", ""},
        {"PPtr<$>", "", ""},
        {"int", "", ""},
        {"Pptr<Mesh>", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TypeTree tree;
        ASSERT_TRUE(tree.SetTypeString(tree.Root(), c.type));
        EXPECT_STREQ(GetReferencedClassName(tree.Root()).c_str(), c.className);
        EXPECT_STREQ(GetReferencedScriptClassName(tree.Root()).c_str(), c.scriptClassName);
    }
}

TEST_F(SerializedFileTest, OpensAFileOnDiskThroughTheFileCacher)
{
    TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    CreateAsyncReadManager();
    const std::string path = folder / "level0.assets";
    const Bytes bytes = WriteSerializedFile(AssetFile(17, true));
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    {
        SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
        EXPECT_EQ(file->Open(core::string(path.c_str()), nullptr, 7168, false, 0, 0, -1),
                  kSerializedFileOpenSuccess);
        EXPECT_EQ(file->GetAvailableLength(), bytes.size());
        SerializedTestAsset* asset = MakeAsset();
        EXPECT_EQ(ReadAsset(*file, 1, *asset).text, "hello");
        DeleteObject(asset);
        file->Release();

        SerializedFile* missing = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
        EXPECT_EQ(
            missing->Open(core::string((folder / "none.assets").c_str()), nullptr, 7168, false, 0, 0, -1),
            kSerializedFileOpenInvalid);
        missing->Release();
    }
    DestroyAsyncReadManager();
    DestroyFileSystem();
    FileSystem::SetCurrentDirectory("");
}
