#pragma once
// Test support for loading whole bundles: serialized files written with the independent test
// writer (an AssetBundle object and test assets), wrapped into archives by the archive writer and
// stored in a scratch folder, and a fixture that brings up the object model, the file systems,
// the persistent manager and the asset bundle manager around them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundleUnload.h"
#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"
#include "Runtime/Serialize/Tests/SerializedFileTestWriter.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Tests/Support/ScratchFolder.h"

namespace bundlearchive
{
using serializedtest::Bytes;
using serializedtest::SerializedTestAsset;

inline const char* const kNode = "CAB-hero";
inline const char* const kFilePath = "archive:/CAB-hero/CAB-hero";

// Bit-by-bit reflected CRC-32, independent of the table-driven one under test.
inline std::uint32_t ReferenceCRC32(const Bytes& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A reference in its file form: file index 0 (this file), then the local identifier.
inline void FileReference(bundletest::StreamBytes& out, std::int64_t local)
{
    out.I32(0);
    out.I64(local);
}

// A container entry of the stored bundle: its key, its preload slice and its asset's local ID.
struct StoredEntry
{
    std::string key;
    std::int64_t local = 0;
    std::int32_t preloadIndex = 0;
    std::int32_t preloadSize = 0;
};

// A test asset of the file: local ID and stored values.
struct StoredAsset
{
    std::int64_t local = 0;
    std::int32_t value = 0;
    std::string text;
};

struct BundleContents
{
    bool withBundle = true; // an AssetBundle object at local ID 1
    std::uint32_t stamp = 1;
    std::vector<StoredEntry> container;
    std::vector<std::int64_t> preloadTable; // local IDs
    std::vector<StoredAsset> assets;
    ClassID assetClassID = serializedtest::kTestAssetClassID;
};

// The stored AssetBundle named "hero": its container and preload table refer to local
// identifiers of this file.
inline Bytes EncodeBundle(const BundleContents& contents)
{
    bundletest::StreamBytes out(false);
    out.String("hero");
    out.U32(static_cast<std::uint32_t>(contents.preloadTable.size()));
    for (std::int64_t local : contents.preloadTable)
        FileReference(out, local);
    out.Align();
    out.U32(static_cast<std::uint32_t>(contents.container.size()));
    for (const StoredEntry& entry : contents.container)
    {
        out.String(entry.key);
        out.I32(entry.preloadIndex).I32(entry.preloadSize);
        FileReference(out, entry.local);
    }
    out.I32(0).I32(0);
    FileReference(out, 0); // no main asset
    out.U32(contents.stamp);
    out.String("hero");
    out.U32(0).Align(); // dependencies
    out.U8(0).Align();
    out.I32(3);
    return Bytes(out.Bytes().begin(), out.Bytes().end());
}

// A serialized file (no stored type trees) of the bundle and its assets.
inline Bytes BundleFile(const BundleContents& contents)
{
    serializedtest::FileDescription file;
    file.version = 17;
    file.typeTrees = false;
    serializedtest::TypeRecord assetType;
    assetType.classID = contents.assetClassID;
    file.types.push_back(assetType);
    if (contents.withBundle)
    {
        serializedtest::TypeRecord bundleType;
        bundleType.classID = 142;
        file.types.push_back(bundleType);
        serializedtest::ObjectRecord bundle;
        bundle.localIdentifier = 1;
        bundle.type = 1;
        bundle.classID = 142;
        bundle.data = EncodeBundle(contents);
        file.objects.push_back(bundle);
    }
    for (const StoredAsset& asset : contents.assets)
    {
        serializedtest::ObjectRecord record = serializedtest::AssetObject(
            17, asset.local, serializedtest::AssetBytes(asset.value, asset.text, 1.5f, false));
        record.classID = static_cast<std::int16_t>(contents.assetClassID);
        file.objects.push_back(record);
    }
    return serializedtest::WriteSerializedFile(file);
}

// The bundle at local 1 when withBundle, with two test assets at 2 ("hero", 42) and 3 ("villain",
// 7) under the keys "assets/hero.png" and "assets/villain.png".
inline Bytes BundleFile(bool withBundle, std::uint32_t stamp = 1)
{
    BundleContents contents;
    contents.withBundle = withBundle;
    contents.stamp = stamp;
    contents.container = {{"assets/hero.png", 2}, {"assets/villain.png", 3}};
    contents.assets = {{2, 42, "hero"}, {3, 7, "villain"}};
    return BundleFile(contents);
}

struct ArchiveLayout
{
    Bytes node;
    std::uint32_t nodeFlags = kArchiveNodeSerializedFile;
    int compression = kCompressionNone;
    std::string nodeName = kNode;
};

inline Bytes ReadWholeFile(const std::string& path)
{
    Bytes bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    std::uint8_t buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), in)) != 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(in);
    return bytes;
}

class AssetBundleArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        RegisterAssetClasses();
        ASSERT_TRUE(RegisterAssetBundleFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        ASSERT_TRUE(m_Folder.IsValid());
        m_Memory = MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/");
        ASSERT_NE(CreateFileSystem(MakeLocalHandler(), m_Memory), nullptr);
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
        CreateAsyncReadManager();
        CreatePersistentObjectManager();
        CreateAssetBundleManager();
    }

    void TearDown() override
    {
        for (InstanceID id : m_Bundles)
            UnloadBundle(id);
        DestroyAssetBundleManager();
        DestroyPersistentObjectManager();
        DestroyAsyncReadManager();
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(142, nullptr, 0);
    }

    // The classes of the files' assets.
    virtual void RegisterAssetClasses() { SerializedTestAsset::RegisterClass(); }
    // The handler of local files.
    virtual LocalFileSystemHandler* MakeLocalHandler() { return MOXEL_NEW(LocalFileSystemPosix, kMemFile); }

    // Writes an archive with one node into the scratch folder, behind offset bytes of 0xAB; returns
    // its absolute path.
    std::string WriteArchive(const std::string& name, const ArchiveLayout& layout, size_t offset = 0)
    {
        const std::string plain = m_Folder / (name + ".plain");
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Create(plain.c_str(), true));
        EXPECT_TRUE(writer.BeginChunkedBlock(layout.compression, ArchiveStorageWriter::kDefaultLevel, 1024));
        EXPECT_TRUE(writer.AddNodeWithData(layout.nodeName.c_str(), layout.nodeFlags, layout.node.data(),
                                           layout.node.size()));
        std::uint32_t crc = 0;
        EXPECT_TRUE(writer.Finish(&crc));
        EXPECT_EQ(crc, ReferenceCRC32(layout.node));
        Bytes bytes(offset, 0xAB);
        const Bytes archive = ReadWholeFile(plain);
        bytes.insert(bytes.end(), archive.begin(), archive.end());
        std::remove(plain.c_str());
        WriteBytes(name, bytes);
        return m_Folder / name;
    }

    void WriteBytes(const std::string& name, const Bytes& bytes)
    {
        FILE* out = std::fopen((m_Folder / name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }

    static AssetBundle* Bundle(InstanceID id)
    {
        Object* object = InstanceIDToObject(id, false);
        return object != nullptr && object->IsDerivedFrom<AssetBundle>() ? static_cast<AssetBundle*>(object)
                                                                         : nullptr;
    }

    // Unloads a bundle the test loaded, with every object loaded from it.
    void UnloadBundle(InstanceID id)
    {
        if (AssetBundle* bundle = Bundle(id))
            UnloadAssetBundle(bundle, true);
    }

    InstanceID AssetID(std::int64_t local)
    {
        return GetPersistentObjectManager()->PathAndLocalIDToInstanceID(core::string(kFilePath), local);
    }

    // The bundle answers lookups with the file's assets, which load with their stored values.
    void ExpectHeroBundle(InstanceID id)
    {
        AssetBundle* bundle = Bundle(id);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundletest::Entries(bundle->GetPathRange(core::string("assets/hero.png"))),
                  (std::vector<std::pair<std::string, InstanceID>>{{"assets/hero.png", AssetID(2)}}));
        EXPECT_EQ(bundletest::Entries(bundle->GetPathRange(core::string("villain"))),
                  (std::vector<std::pair<std::string, InstanceID>>{{"villain", AssetID(3)}}));
        Object* hero = InstanceIDToObject(AssetID(2), false);
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(hero->IsDerivedFrom<SerializedTestAsset>());
        EXPECT_EQ(static_cast<SerializedTestAsset*>(hero)->m_Value, 42);
        EXPECT_STREQ(static_cast<SerializedTestAsset*>(hero)->m_Text.c_str(), "hero");

        GetAssetBundleManager()->GetLock().ReadLock();
        EXPECT_EQ(GetAssetBundleManager()->FindLoadedAssetBundleNoLock("hero"), bundle);
        GetAssetBundleManager()->GetLock().ReadUnlock();
    }

    ScratchFolder m_Folder;
    MemoryFileSystem* m_Memory = nullptr;
    std::vector<InstanceID> m_Bundles;
};
} // namespace bundlearchive
