#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundleArchivePaths.h"
#include "Runtime/Assets/AssetBundleCompatibility.h"
#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"

namespace
{
const char kRuntimeVersionMessage[] = "The AssetBundle 'forest' could not be loaded because it is not "
                                      "compatible with this newer version of the "
                                      "Moxel runtime. Rebuild the AssetBundle to fix this error.";
const char kScriptsMessage[] = "The AssetBundle 'forest' could not be loaded because it references scripts "
                               "that are not compatible with the "
                               "currently loaded ones. Rebuild the AssetBundle to fix this error.";
const char kRuntimeClassesMessage[] = "The AssetBundle 'forest' could not be loaded because it contains "
                                      "run-time classes of incompatible version. "
                                      "Rebuild the AssetBundle to fix this error.";

std::string Text(const core::string& text)
{
    return std::string(text.data(), text.size());
}
} // namespace

namespace bundletest
{
TEST_F(AssetBundleTest, RuntimeStampPassesWhenNotZero)
{
    struct Case
    {
        std::uint32_t stamp;
        bool passes;
    };
    const Case cases[] = {{1, true}, {0xFFFFFFFFu, true}, {0, false}};
    AssetBundle* bundle = MakeBundle();
    ASSERT_NE(bundle, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stamp);
        bundle->SetRuntimeCompatibility(c.stamp);
        core::string error("left from before");
        EXPECT_EQ(bundle->CheckRuntimeCompatibility(core::string("forest"), error), c.passes);
        EXPECT_EQ(Text(error), c.passes ? std::string() : std::string(kRuntimeVersionMessage));
    }
}
} // namespace bundletest

namespace
{
using serializedtest::Bytes;
using serializedtest::FileDescription;
using serializedtest::Str;
using serializedtest::TypeRecord;

// Hash tables a test fills; anything not listed expects the all-zero hash.
class TableHashes : public ExpectedTypeHashes
{
public:
    Hash128 GetRuntimeClassHash(const TypeInfo* type) const override
    {
        const auto found = classes.find(type);
        return found != classes.end() ? found->second : Hash128();
    }
    Hash128 GetScriptHash(const Hash128& scriptID) const override
    {
        for (const auto& entry : scripts)
        {
            if (entry.first == scriptID)
                return entry.second;
        }
        return Hash128();
    }
    std::map<const TypeInfo*, Hash128> classes;
    std::vector<std::pair<Hash128, Hash128>> scripts;
};

Hash128 MakeHash(std::uint64_t low, std::uint64_t high)
{
    Hash128 hash;
    hash.u64[0] = low;
    hash.u64[1] = high;
    return hash;
}

class AssetBundleFileCheckTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override { RegisterAllClasses(); }
    void TearDown() override
    {
        SetExpectedTypeHashes(nullptr);
        PersistentManagerTest::TearDown();
    }

    // A file of the test asset class followed by a script record.
    static FileDescription BundleFile(bool typeTrees, bool zeroHashes)
    {
        FileDescription file = serializedtest::AssetFile(17, false, typeTrees);
        TypeRecord script;
        script.classID = 114;
        script.scriptTypeIndex = -1;
        const std::uint32_t scriptID[4] = {0x11, 0x22, 0x33, 0x44};
        const std::uint32_t classHash[4] = {0xA1, 0xA2, 0xA3, 0xA4};
        const std::uint32_t scriptHash[4] = {0xB1, 0xB2, 0xB3, 0xB4};
        for (int i = 0; i < 4; ++i)
        {
            script.scriptID[i] = scriptID[i];
            script.oldTypeHash[i] = zeroHashes ? 0 : scriptHash[i];
            file.types[0].oldTypeHash[i] = zeroHashes ? 0 : classHash[i];
        }
        script.tree = {{0, "MonoBehaviour", "Base", -1}};
        file.types.push_back(script);
        return file;
    }

    // Opens the file under path in the persistent manager, where it stays open.
    const SerializedFile* OpenBundleFile(const std::string& path, const FileDescription& description)
    {
        WriteFile(path, description);
        m_Manager->Lock();
        const SerializedFile* file = m_Manager->GetSerializedFile(Str(path));
        m_Manager->Unlock();
        if (file != nullptr && file->GetTypes().size() == 2)
        {
            // The hashes exactly as the reader took them from the file.
            m_StoredClassHash = file->GetTypes()[0].m_OldTypeHash;
            m_StoredScriptID = file->GetTypes()[1].m_ScriptID;
            m_StoredScriptHash = file->GetTypes()[1].m_OldTypeHash;
        }
        return file;
    }

    static const TypeInfo* TestAssetType() { return TypeOf<serializedtest::SerializedTestAsset>(); }

    Hash128 m_StoredClassHash;
    Hash128 m_StoredScriptID;
    Hash128 m_StoredScriptHash;
};
} // namespace

TEST_F(AssetBundleFileCheckTest, TypeHashesAreComparedRecordByRecord)
{
    const SerializedFile* file = OpenBundleFile("CAB-forest", BundleFile(false, false));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetTypes().size(), 2u);
    ASSERT_FALSE(file->HasTypeTrees());
    ASSERT_EQ(file->GetTypes()[1].m_Type, GetCoreClassType(114));
    ASSERT_NE(m_StoredClassHash, Hash128());
    ASSERT_NE(m_StoredScriptHash, Hash128());

    const Hash128 other = MakeHash(1, 2);
    struct Case
    {
        const char* what;
        bool classListed;
        bool classMatches;
        bool scriptListed;
        bool scriptMatches;
        const char* message; // null: the check passes
    };
    const Case cases[] = {
        {"both as stored", true, true, true, true, nullptr},
        {"class hash differs", true, false, true, true, kRuntimeClassesMessage},
        {"class not listed", false, false, true, true, kRuntimeClassesMessage},
        {"script hash differs", true, true, true, false, kScriptsMessage},
        {"script not listed", true, true, false, false, kScriptsMessage},
        {"both differ: the first record decides", true, false, true, false, kRuntimeClassesMessage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TableHashes hashes;
        if (c.classListed)
            hashes.classes[TestAssetType()] = c.classMatches ? m_StoredClassHash : other;
        if (c.scriptListed)
            hashes.scripts.emplace_back(m_StoredScriptID, c.scriptMatches ? m_StoredScriptHash : other);
        SetExpectedTypeHashes(&hashes);
        core::string error("untouched");
        const bool passes = CheckSerializedFileTypeCompatibility(Str("CAB-forest"), Str("forest"), error);
        EXPECT_EQ(passes, c.message == nullptr);
        EXPECT_EQ(Text(error), c.message == nullptr ? std::string("untouched") : std::string(c.message));
    }
    SetExpectedTypeHashes(nullptr);
    core::string error;
    EXPECT_FALSE(CheckSerializedFileTypeCompatibility(Str("CAB-forest"), Str("forest"), error));
    EXPECT_EQ(Text(error), kRuntimeClassesMessage);
}

TEST_F(AssetBundleFileCheckTest, FilesWithTypeTreesOrZeroHashesPass)
{
    const SerializedFile* withTrees = OpenBundleFile("with-trees", BundleFile(true, false));
    ASSERT_NE(withTrees, nullptr);
    ASSERT_TRUE(withTrees->HasTypeTrees());
    const SerializedFile* zero = OpenBundleFile("zero-hashes", BundleFile(false, true));
    ASSERT_NE(zero, nullptr);

    TableHashes mismatching;
    mismatching.classes[TestAssetType()] = MakeHash(5, 6);
    mismatching.scripts.emplace_back(m_StoredScriptID, MakeHash(7, 8));
    core::string error("untouched");
    EXPECT_TRUE(CheckSerializedFileTypeCompatibility(*withTrees, &mismatching, Str("forest"), error));
    // Nothing listed expects zero hashes: a file that stored zero hashes passes.
    EXPECT_TRUE(CheckSerializedFileTypeCompatibility(*zero, nullptr, Str("forest"), error));
    EXPECT_EQ(Text(error), "untouched");
    EXPECT_FALSE(CheckSerializedFileTypeCompatibility(*zero, &mismatching, Str("forest"), error));
    EXPECT_EQ(Text(error), kRuntimeClassesMessage);
}

TEST_F(AssetBundleFileCheckTest, APathWithoutAnOpenFileFails)
{
    core::string error;
    EXPECT_FALSE(CheckSerializedFileTypeCompatibility(Str("CAB-never-opened"), Str("forest"), error));
    EXPECT_EQ(Text(error), kRuntimeClassesMessage);
    // The check did not open it.
    WriteFile("CAB-later", BundleFile(false, true));
    EXPECT_FALSE(CheckSerializedFileTypeCompatibility(Str("CAB-later"), Str("forest"), error));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("CAB-later")));
}

TEST_F(AssetBundleFileCheckTest, FailedLoadsUnloadTheirStreams)
{
    ASSERT_NE(OpenBundleFile("CAB-a", BundleFile(false, true)), nullptr);
    ASSERT_NE(OpenBundleFile("CAB-b", BundleFile(false, true)), nullptr);
    ASSERT_NE(OpenBundleFile("CAB-kept", BundleFile(false, true)), nullptr);
    dynamic_array<core::string> paths(kMemTempAlloc);
    paths.push_back(Str("CAB-a"));
    paths.push_back(Str("CAB-b"));
    paths.push_back(Str("CAB-not-open"));
    UnloadAssetBundleStreams(paths);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("CAB-a")));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("CAB-b")));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(Str("CAB-kept")));
}

TEST(AssetBundleArchivePathsTest, TheFirstFileNamesTheDirectory)
{
    struct Case
    {
        const char* fileName;
        const char* directory;
    };
    const Case cases[] = {
        {"CAB-0123", "CAB-0123/"},
        {"CustomAssetBundle-77ab", "CustomAssetBundle-77ab/"},
        {"CAB-x.resS", "CAB-x.resS/"},
        {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/"},
        {"BuildPlayer-Level1", "BuildPlayer-Level1/"},
        {"BuildPlayer-scenes/sub/Level2.sharedAssets", "Level2/"},
        {"data.bin", ""},
        {"cab-lowercase", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(Text(GetAssetBundleFileDirectory(core::string(c.fileName))), c.directory);
        EXPECT_EQ(Text(GetAssetBundleArchivePathPrefix(core::string(c.fileName))),
                  std::string("archive:/") + c.directory);
    }
}
