// Bundle loading end to end: archives written with the archive writer around serialized files
// written with the test writer, loaded from files (in place and through the converter) and from
// memory; the recorded error codes and messages, the first-error-wins rule and what is reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleArchivePaths.h"
#include "Runtime/Assets/AssetBundleCompatibility.h"
#include "Runtime/Assets/AssetBundleFileLoader.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundleMemoryLoader.h"
#include "Runtime/Assets/Tests/AssetBundleArchiveFixture.h"
#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"
#include "Runtime/Serialize/Tests/SerializedFileTestWriter.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
using namespace bundlearchive;

class AssetBundleLoaderTest : public AssetBundleArchiveTest
{
protected:
    struct Outcome
    {
        InstanceID bundle;
        std::int32_t code;
        std::string error;
        std::vector<std::string> reported;
    };

    template <class Loader, class Run>
    Outcome Load(Loader* loader, Run run)
    {
        LogCapture log;
        run(*loader);
        Outcome outcome{
            loader->GetResultInstanceID(), loader->GetErrorCode(), loader->GetError().c_str(), {}};
        EXPECT_TRUE(loader->IsDone());
        loader->Release();
        for (const LogCapture::Entry& entry : log.Entries())
            outcome.reported.push_back(entry.message);
        if (outcome.bundle != 0)
            m_Bundles.push_back(outcome.bundle);
        return outcome;
    }

    Outcome LoadFile(const std::string& path, std::uint32_t crc = 0, std::uint64_t offset = 0,
                     bool checks = true)
    {
        AssetBundleFileLoader* loader = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
        loader->SetExpectedCRC(crc);
        loader->SetPath(core::string(path.c_str()));
        loader->SetOffset(offset);
        loader->SetCompatibilityChecks(checks);
        return Load(loader, [](AssetBundleFileLoader& l) { l.LoadSync(); });
    }

    Outcome LoadMemory(const Bytes& bytes, std::uint32_t crc = 0)
    {
        AssetBundleMemoryLoader* loader = MOXEL_NEW(AssetBundleMemoryLoader, kMemFile, kMemFile);
        loader->SetExpectedCRC(crc);
        return Load(loader, [&bytes](AssetBundleMemoryLoader& l) { l.LoadSync(bytes.data(), bytes.size()); });
    }
};

TEST_F(AssetBundleLoaderTest, FileBundlesLoadInPlaceAndThroughTheConverterAtAnyOffset)
{
    struct Case
    {
        const char* name;
        int compression;
        size_t offset;
        bool throughStream;
    };
    const Case cases[] = {
        {"plain.bundle", kCompressionNone, 0, false},           {"lz4.bundle", kCompressionLZ4, 0, false},
        {"offset.bundle", kCompressionLZ4, 300, false},         {"streamed.bundle", kCompressionLZ4, 0, true},
        {"streamed-offset.bundle", kCompressionNone, 77, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveLayout layout;
        layout.node = BundleFile(true);
        layout.compression = c.compression;
        const std::string path = WriteArchive(c.name, layout, c.offset);
        AssetBundleFileLoader* loader = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
        loader->SetPath(core::string(path.c_str()));
        loader->SetOffset(c.offset);
        EXPECT_STREQ(loader->GetBundleName().c_str(), c.name);
        const bool stream = c.throughStream;
        const Outcome outcome = Load(loader,
                                     [stream](AssetBundleFileLoader& l)
                                     {
                                         if (!stream)
                                             return l.LoadSync();
                                         EXPECT_TRUE(l.LoadThroughStream());
                                         l.FinishAndRelease();
                                     });
        EXPECT_EQ(outcome.code, kAssetBundleLoadErrorNone) << outcome.error;
        EXPECT_EQ(outcome.reported, std::vector<std::string>{});
        ASSERT_NE(outcome.bundle, 0);
        ExpectHeroBundle(outcome.bundle);
        // Only the converted archive lives in a folder of the memory file system.
        const std::string folder = Bundle(outcome.bundle)->GetDataFolder().c_str();
        EXPECT_EQ(folder.rfind("mem:/CAB-hero", 0) == 0, c.throughStream) << folder;
        UnloadBundle(outcome.bundle);
        m_Bundles.clear();
    }
}

TEST_F(AssetBundleLoaderTest, MemoryBundleIsConvertedIntoAMemoryFolder)
{
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    layout.compression = kCompressionLZ4;
    const Bytes bytes = ReadWholeFile(WriteArchive("hero.bundle", layout));

    AssetBundleMemoryLoader* loader = MOXEL_NEW(AssetBundleMemoryLoader, kMemFile, kMemFile);
    EXPECT_STREQ(loader->GetBundleName().c_str(), "Memory");
    loader->Retain(); // kept to look at it after the load
    const Outcome outcome =
        Load(loader, [&bytes](AssetBundleMemoryLoader& l) { l.LoadSync(bytes.data(), bytes.size()); });
    ASSERT_NE(outcome.bundle, 0) << outcome.error;
    EXPECT_TRUE(outcome.reported.empty());
    EXPECT_EQ(loader->GetProgress(), 1.0f);
    EXPECT_EQ(loader->GetArchiveSize(), 0u); // the converter is gone once the stream finished
    // The finished loader takes no more bytes.
    EXPECT_FALSE(loader->Feed(bytes.data(), bytes.size()));
    EXPECT_FALSE(loader->FinishStream());
    EXPECT_EQ(loader->GetErrorCode(), kAssetBundleLoadErrorNone);
    loader->Release();

    ExpectHeroBundle(outcome.bundle);
    const std::string folder = Bundle(outcome.bundle)->GetDataFolder().c_str();
    ASSERT_EQ(folder.size(), std::string("mem:/CAB-hero").size() + 32) << folder;
    EXPECT_EQ(folder.find_first_not_of("0123456789abcdef", 13), std::string::npos) << folder;
    EXPECT_FALSE(Bundle(outcome.bundle)->IsDataFolderCached());
    EXPECT_TRUE(FileEntry((folder + "/__data").c_str()).Exists());
}

TEST_F(AssetBundleLoaderTest, PriorityChangesWhileAnotherThreadFeedsTheStreamReachTheConverterSafely)
{
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    layout.compression = kCompressionLZ4;
    const Bytes bytes = ReadWholeFile(WriteArchive("hero.bundle", layout));

    AssetBundleMemoryLoader* loader = MOXEL_NEW(AssetBundleMemoryLoader, kMemFile, kMemFile);
    std::atomic<bool> finished{false};
    bool fed = true;
    // The feeding thread makes and destroys the converter while this thread changes the priority
    // and asks for the archive size, as a script does while a download streams in.
    std::thread feeder(
        [&]
        {
            for (size_t at = 0; at < bytes.size(); at += 97)
                fed = loader->Feed(bytes.data() + at, std::min<size_t>(97, bytes.size() - at)) && fed;
            fed = loader->FinishStream() && fed;
            finished.store(true);
        });
    for (int round = 0; !finished.load(); ++round)
    {
        loader->SetPriority(round % 4);
        EXPECT_LE(loader->GetArchiveSize(), bytes.size());
    }
    feeder.join();
    EXPECT_TRUE(fed);
    EXPECT_EQ(loader->GetErrorCode(), kAssetBundleLoadErrorNone);
    EXPECT_EQ(loader->GetArchiveSize(), 0u); // the converter went with the end of the stream
    // Both references: the creator's and the one a finished pipeline would have dropped.
    loader->Release();
    loader->Release();
}

TEST_F(AssetBundleLoaderTest, CrcIsCheckedOnEveryRoad)
{
    ArchiveLayout plainSpec;
    plainSpec.node = BundleFile(true);
    ArchiveLayout lz4Spec = plainSpec;
    lz4Spec.compression = kCompressionLZ4;
    const std::uint32_t good = ReferenceCRC32(plainSpec.node);
    const std::string plain = WriteArchive("plain.bundle", plainSpec);
    const std::string lz4 = WriteArchive("lz4.bundle", lz4Spec);
    const Bytes plainBytes = ReadWholeFile(plain);
    const Bytes lz4Bytes = ReadWholeFile(lz4);

    struct Case
    {
        const char* name; // copied unchanged (plain) or rewritten (lz4) by the converter
        bool memory;
        const Bytes* bytes;
        const std::string* path;
    };
    const Case cases[] = {
        {"plain.bundle", false, nullptr, &plain},
        {"lz4.bundle", false, nullptr, &lz4},
        {"Memory", true, &plainBytes, nullptr},
        {"Memory", true, &lz4Bytes, nullptr},
    };
    const std::uint32_t bad = 0xDEADBEEF;
    char expectedText[200];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.bytes == &lz4Bytes ? " lz4" : ""));
        const Outcome wrong = c.memory ? LoadMemory(*c.bytes, bad) : LoadFile(*c.path, bad);
        std::snprintf(
            expectedText, sizeof(expectedText),
            "CRC Mismatch. Provided deadbeef, calculated %x from data. Will not load AssetBundle '%s'", good,
            c.name);
        EXPECT_EQ(wrong.code, kAssetBundleLoadErrorInvalidCRC);
        EXPECT_EQ(wrong.bundle, 0);
        EXPECT_EQ(wrong.error, expectedText);
        EXPECT_EQ(wrong.reported, std::vector<std::string>{expectedText});

        const Outcome right = c.memory ? LoadMemory(*c.bytes, good) : LoadFile(*c.path, good);
        EXPECT_EQ(right.code, kAssetBundleLoadErrorNone) << right.error;
        ASSERT_NE(right.bundle, 0);
        UnloadBundle(right.bundle);
        m_Bundles.clear();
    }
}

TEST_F(AssetBundleLoaderTest, FailuresCarryTheirCodesAndStandardMessagesReportedOnce)
{
    ArchiveLayout noFiles;
    noFiles.node = BundleFile(true);
    noFiles.nodeFlags = 0;
    const std::string noFilesPath = WriteArchive("nofiles.bundle", noFiles);
    WriteBytes("garbage.bundle", Bytes(400, 0x5A));

    struct Case
    {
        const char* what;
        bool memory;
        std::string source;
        std::int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"no serialized file, from a file", false, noFilesPath, kAssetBundleLoadErrorNoSerializedData,
         "The AssetBundle 'nofiles.bundle' can't be loaded because it doesn't have serialized data."},
        {"no serialized file, from memory", true, noFilesPath, kAssetBundleLoadErrorNotAnAssetBundle,
         "The 'Memory' file is not a valid AssetBundle."},
        {"not an archive, from a file", false, m_Folder / "garbage.bundle",
         kAssetBundleLoadErrorNotAnAssetBundle, "The 'garbage.bundle' file is not a valid AssetBundle."},
        {"not an archive, from memory", true, m_Folder / "garbage.bundle",
         kAssetBundleLoadErrorDecompressFailed, "Failed to decompress data for the AssetBundle 'Memory'."},
        {"missing file", false, m_Folder / "missing.bundle", kAssetBundleLoadErrorReadFailed,
         "Failed to read data for the AssetBundle 'missing.bundle'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Outcome outcome = c.memory ? LoadMemory(ReadWholeFile(c.source)) : LoadFile(c.source);
        EXPECT_EQ(outcome.bundle, 0);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.error, c.message);
        // The loader's own report comes once, last, after whatever the readers logged.
        ASSERT_FALSE(outcome.reported.empty());
        EXPECT_EQ(outcome.reported.back(), c.message);
        EXPECT_EQ(std::count(outcome.reported.begin(), outcome.reported.end(), c.message), 1);
    }
}

TEST_F(AssetBundleLoaderTest, SecondCopyOfALoadedBundleIsRefusedAndLeavesTheFirstAlone)
{
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    const std::string path = WriteArchive("hero.bundle", layout);
    const Outcome first = LoadFile(path);
    ASSERT_NE(first.bundle, 0) << first.error;

    const Outcome second = LoadFile(path);
    EXPECT_EQ(second.bundle, 0);
    EXPECT_EQ(second.code, kAssetBundleLoadErrorFilesAlreadyLoaded);
    EXPECT_EQ(second.reported,
              std::vector<std::string>{"The AssetBundle 'hero.bundle' can't be loaded because another "
                                       "AssetBundle with the same files is already loaded."});
    ExpectHeroBundle(first.bundle);

    // Once the first copy is unloaded the same file loads again.
    UnloadBundle(first.bundle);
    m_Bundles.clear();
    const Outcome again = LoadFile(path);
    ASSERT_NE(again.bundle, 0) << again.error;
    ExpectHeroBundle(again.bundle);
}

TEST_F(AssetBundleLoaderTest, RuntimeCompatibilityDecidesWhenChecksAreOn)
{
    ArchiveLayout stampZero;
    stampZero.node = BundleFile(true, 0);
    ArchiveLayout noBundle;
    noBundle.node = BundleFile(false);
    const std::string stampPath = WriteArchive("stamp.bundle", stampZero);
    const std::string emptyPath = WriteArchive("empty.bundle", noBundle);

    for (const std::string& path : {stampPath, emptyPath})
    {
        SCOPED_TRACE(path);
        const Outcome refused = LoadFile(path);
        EXPECT_EQ(refused.bundle, 0);
        EXPECT_EQ(refused.code, kAssetBundleLoadErrorIncompatible);
        ASSERT_EQ(refused.reported.size(), 1u);
        EXPECT_EQ(refused.reported[0], refused.error);
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_NE(refused.error.find("'" + name + "'"), std::string::npos) << refused.error;
        // The refused bundle took nothing with it: the files load again, here without checks.
        const Outcome accepted = LoadFile(path, 0, 0, false);
        ASSERT_NE(accepted.bundle, 0) << accepted.error;
        EXPECT_TRUE(accepted.reported.empty());
        EXPECT_EQ(Bundle(accepted.bundle)->GetRuntimeCompatibility(), 0u);
        EXPECT_EQ(Bundle(accepted.bundle)->GetContainer().empty(), path == emptyPath);
        UnloadBundle(accepted.bundle);
        m_Bundles.clear();
    }
}

// A build that expects another layout of every class than the files record.
class MismatchedHashes : public ExpectedTypeHashes
{
public:
    Hash128 GetRuntimeClassHash(const TypeInfo*) const override { return Hash128("layout", 6); }
    Hash128 GetScriptHash(const Hash128&) const override { return Hash128("script", 6); }
};

TEST_F(AssetBundleLoaderTest, FilesOfAnotherLayoutAreRefusedAndUnmountedUnlessChecksAreOff)
{
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    const std::string path = WriteArchive("layout.bundle", layout);
    MismatchedHashes hashes;
    SetExpectedTypeHashes(&hashes);
    const Outcome refused = LoadFile(path);
    EXPECT_EQ(refused.bundle, 0);
    EXPECT_EQ(refused.code, kAssetBundleLoadErrorIncompatible);
    EXPECT_NE(refused.error.find("'layout.bundle'"), std::string::npos) << refused.error;
    EXPECT_EQ(refused.reported, std::vector<std::string>{refused.error});
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded(core::string(kFilePath)));
    EXPECT_FALSE(FileEntry(kFilePath).Exists()) << "the refused archive is still mounted";

    const Outcome unchecked = LoadFile(path, 0, 0, false);
    SetExpectedTypeHashes(nullptr);
    ASSERT_NE(unchecked.bundle, 0) << unchecked.error;
    ExpectHeroBundle(unchecked.bundle);
    EXPECT_TRUE(FileEntry(kFilePath).Exists());
}

TEST_F(AssetBundleLoaderTest, FirstErrorWinsAndCancelledLoadsStaySilent)
{
    AssetBundleMemoryLoader* loader = MOXEL_NEW(AssetBundleMemoryLoader, kMemFile, kMemFile);
    EXPECT_EQ(loader->GetReferenceCount(), 2);
    EXPECT_FALSE(loader->IsDone());
    EXPECT_EQ(loader->GetErrorText(kAssetBundleLoadErrorNone), core::string());
    EXPECT_EQ(loader->GetErrorText(10),
              core::string("The AssetBundle 'Memory' can't be loaded because of internal error."));
    EXPECT_EQ(loader->GetErrorText(-3), loader->GetErrorText(10));
    loader->SetError(kAssetBundleLoadErrorReadFailed, "first");
    loader->SetError(kAssetBundleLoadErrorDecompressFailed);
    loader->Cancel();
    EXPECT_EQ(loader->GetErrorCode(), kAssetBundleLoadErrorReadFailed);
    EXPECT_EQ(loader->GetError(), core::string("first"));
    EXPECT_TRUE(loader->IsDone());
    const Bytes bytes(64, 1);
    EXPECT_FALSE(loader->Feed(bytes.data(), bytes.size()));
    const Outcome failed = Load(loader, [](AssetBundleMemoryLoader& l) { l.FinishAndRelease(); });
    EXPECT_EQ(failed.reported, std::vector<std::string>{"first"});

    // A load cancelled before it ran reports nothing and makes no bundle.
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    const std::string path = WriteArchive("hero.bundle", layout);
    AssetBundleFileLoader* cancelled = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
    cancelled->SetPath(core::string(path.c_str()));
    cancelled->Cancel();
    cancelled->SetError(kAssetBundleLoadErrorReadFailed);
    const Outcome silent = Load(cancelled, [](AssetBundleFileLoader& l) { l.FinishAndRelease(); });
    EXPECT_EQ(silent.code, kAssetBundleLoadErrorCancelled);
    EXPECT_EQ(silent.error, "Cancelled loading AssetBundle 'hero.bundle'.");
    EXPECT_EQ(silent.bundle, 0);
    EXPECT_TRUE(silent.reported.empty());
}
} // namespace
