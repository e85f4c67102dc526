#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/SerializeIO/ResourceImage.h"

using namespace serializedtest;

namespace
{
std::string ImageText(const ResourceImage* image)
{
    return image == nullptr ? "<none>"
                            : std::string(reinterpret_cast<const char*>(image->m_Data), image->m_DataSize);
}
} // namespace

TEST_F(PersistentManagerTest, PathsShareAnIndexWhateverTheirLetterCase)
{
    const int first = Index("Assets/A.assets");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Index("assets/a.ASSETS"), first);
    EXPECT_EQ(Index("ASSETS/A.ASSETS", false), first);
    EXPECT_STREQ(m_Manager->IndexToPathName(first).c_str(), "Assets/A.assets");

    EXPECT_EQ(Index("Other.assets", false), -1);
    EXPECT_EQ(Index("Second.assets"), 1); // the refused lookup registered nothing
    const ExternalFileEntry entry = m_Manager->IndexToFileIdentifier(1);
    EXPECT_STREQ(entry.path.c_str(), "Second.assets");
    EXPECT_EQ(entry.type, 0);
    EXPECT_EQ(m_Manager->FileIdentifierToIndex(entry, false), 1);
    EXPECT_TRUE(m_Manager->IndexToPathName(7).empty());
}

TEST_F(PersistentManagerTest, AMissingFileStaysClosedUntilItExists)
{
    m_Manager->Lock();
    EXPECT_EQ(m_Manager->GetSerializedFile(Str("level.assets")), nullptr);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("level.assets")));
    EXPECT_EQ(m_Manager->GetStream(Str("level.assets"))->openResult, kSerializedFileOpenSuccess);

    WriteFile("level.assets");
    SerializedFile* file = m_Manager->GetSerializedFile(Str("Level.assets"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->HasObject(5));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(Str("LEVEL.assets")));
    EXPECT_EQ(m_Manager->GetSerializedFile(Index("level.assets")), file);

    // A file that does not open keeps its result and is tried again on the next use.
    WriteBytes("broken.assets", Bytes(64, 0));
    EXPECT_EQ(m_Manager->GetSerializedFile(Str("broken.assets")), nullptr);
    EXPECT_EQ(m_Manager->GetStream(Str("broken.assets"))->openResult, kSerializedFileOpenInvalid);
    WriteFile("broken.assets");
    EXPECT_NE(m_Manager->GetSerializedFile(Str("broken.assets")), nullptr);
    EXPECT_EQ(m_Manager->GetSerializedFile(-1), nullptr);
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, FilesOpenWithTheResourceImagesBesideThem)
{
    WriteFile("x.assets");
    ASSERT_TRUE(m_Folder.MakeFile("x.assets.resG", "GGGG"));
    ASSERT_TRUE(m_Folder.MakeFile("x.assets.res", "RR"));
    WriteFile("y.assets");
    ASSERT_TRUE(m_Folder.MakeFile("z.assets.res", "only res"));
    WriteFile("z.assets");
    struct Case
    {
        const char* path;
        const char* images[3];
    };
    const Case cases[] = {
        {"x.assets", {"GGGG", "RR", "<none>"}},
        {"y.assets", {"<none>", "<none>", "<none>"}},
        {"z.assets", {"<none>", "only res", "<none>"}},
    };
    m_Manager->Lock();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SerializedFile* file = m_Manager->GetSerializedFile(Str(c.path));
        ASSERT_NE(file, nullptr);
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(ImageText(file->GetResourceImage(kind)), c.images[kind]) << kind;
    }
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, RemapsResolveCaseInsensitivelyAndTheFirstOneWins)
{
    const core::string builtin = Str(m_Folder / "builtin.data");
    WriteFile("builtin.data");
    WriteFile("plain.assets");
    m_Manager->SetPathRemap(Str("library/moxel default resources"), builtin);
    m_Manager->SetPathRemap(Str("LIBRARY/Moxel Default Resources"), Str("elsewhere"));
    EXPECT_STREQ(m_Manager->ResolvePath(Str("Library/Moxel Default Resources")).c_str(), builtin.c_str());
    EXPECT_STREQ(m_Manager->ResolvePath(Str("plain.assets")).c_str(), (m_Folder / "plain.assets").c_str());

    m_Manager->Lock();
    SerializedFile* resources = m_Manager->GetSerializedFile(Str("Library/Moxel Default Resources"));
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(resources->GetOptions() & kSerializedFileBuiltinResources, 0u);
    SerializedFile* plain = m_Manager->GetSerializedFile(Str("plain.assets"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetOptions() & kSerializedFileBuiltinResources, 0u);
    m_Manager->Unlock();

    m_Manager->SetPathRemap(Str("Library/moxel default RESOURCES"), Str(""));
    EXPECT_STREQ(m_Manager->ResolvePath(Str("library/moxel default resources")).c_str(),
                 (m_Folder / "library/moxel default resources").c_str());
    m_Manager->SetPathRemap(Str("library/moxel default resources"), Str("second"));
    EXPECT_STREQ(m_Manager->ResolvePath(Str("library/moxel default resources")).c_str(), "second");
}

TEST_F(PersistentManagerTest, ReferencesReadFromAFileResolveThroughItsExternals)
{
    m_Manager->SetPathRemap(Str("remapped.assets"), Str(m_Folder / "real.assets"));
    WriteFile("main.assets",
              FileWithExternals({"dir/c.assets", "b.assets", "archive:/CAB-1/CAB-2", "remapped.assets"}));
    m_Manager->Lock();
    const int main = Index("main.assets");
    ASSERT_NE(m_Manager->GetSerializedFile(main), nullptr);
    m_Manager->SetActiveFile(main, kActiveReadFile);

    struct Case
    {
        FileReference reference;
        const char* path; // null: the null reference
        std::int64_t local;
    };
    const Case cases[] = {
        {{2, 5}, "b.assets", 5},
        {{1, 3}, "dir/c.assets", 3},
        {{3, -8}, "archive:/CAB-1/CAB-2", -8},
        {{4, 1}, "remapped.assets", 1},
        {{0, 7}, "main.assets", 7},
        {{5, 5}, nullptr, 0},  // beyond the externals
        {{-1, 5}, nullptr, 0}, // no such entry
        {{2, 0}, nullptr, 0},  // no object
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reference.m_FileID << "/" << c.reference.m_PathID);
        InstanceID id = -5;
        FileReferenceToInstanceID(c.reference, id); // through the installed converter
        if (c.path == nullptr)
        {
            EXPECT_EQ(id, 0);
            continue;
        }
        EXPECT_EQ(id, m_Manager->PathAndLocalIDToInstanceID(Str(c.path), c.local));
        EXPECT_STREQ(m_Manager->InstanceIDToPathName(id).c_str(), c.path);
        EXPECT_EQ(m_Manager->InstanceIDToLocalIdentifier(id), c.local);
    }
    // The same reference read from another file means another object.
    WriteFile("other.assets", FileWithExternals({"dir/c.assets"}));
    const int other = Index("other.assets");
    ASSERT_NE(m_Manager->GetSerializedFile(other), nullptr);
    InstanceID fromOther = 0;
    m_Manager->FileReferenceToInstanceIDInFile(other, FileReference{1, 5}, fromOther);
    EXPECT_EQ(fromOther, m_Manager->PathAndLocalIDToInstanceID(Str("dir/c.assets"), 5));

    m_Manager->ClearActiveFile(kActiveReadFile);
    InstanceID none = -5;
    FileReferenceToInstanceID(FileReference{2, 5}, none);
    EXPECT_EQ(none, 0);
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, PathsFromFilesCannotReachOutsideTheDataFolder)
{
    LogCapture log;
    const std::vector<std::string> refused = {"../outside.assets",  "/etc/passwd",    "mem:/x.assets",
                                              "sub/../../x.assets", "c:\\windows\\x", "..\\up.assets",
                                              "bad\nname.assets"};
    std::vector<std::string> externals = {"ok.assets"};
    externals.insert(externals.end(), refused.begin(), refused.end());
    WriteFile("main.assets", FileWithExternals(externals));
    m_Manager->Lock();
    const int main = Index("main.assets");
    ASSERT_NE(m_Manager->GetSerializedFile(main), nullptr);
    m_Manager->SetActiveFile(main, kActiveReadFile);

    InstanceID ok = 0;
    FileReferenceToInstanceID(FileReference{1, 2}, ok);
    EXPECT_EQ(ok, m_Manager->PathAndLocalIDToInstanceID(Str("ok.assets"), 2));
    for (size_t i = 0; i < refused.size(); ++i)
    {
        SCOPED_TRACE(refused[i]);
        InstanceID id = -5;
        FileReferenceToInstanceID(FileReference{static_cast<std::int32_t>(i + 2), 2}, id);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(Index(refused[i], false), -1) << "the path was registered";
    }
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i)
    {
        EXPECT_EQ(entries[i].mode & kLogModeError, kLogModeError);
        EXPECT_NE(entries[i].message.find("'" + refused[i] + "'"), std::string::npos) << entries[i].message;
    }
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, ReferencesWrittenIntoAFileAddExternalsAsNeeded)
{
    WriteFile("out.assets", FileWithExternals({"dir/c.assets", "b.assets"}));
    m_Manager->Lock();
    const int out = Index("out.assets");
    SerializedFile* file = m_Manager->GetSerializedFile(out);
    ASSERT_NE(file, nullptr);
    const InstanceID inB = m_Manager->PathAndLocalIDToInstanceID(Str("B.assets"), 5);
    const InstanceID inOut = m_Manager->PathAndLocalIDToInstanceID(Str("out.assets"), 9);
    const InstanceID inNew = m_Manager->PathAndLocalIDToInstanceID(Str("New.assets"), -4);

    FileReference reference{-1, -1};
    InstanceIDToFileReference(inB, reference); // no write file yet
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 0);

    m_Manager->SetActiveFile(out, kActiveWriteFile);
    InstanceIDToFileReference(inB, reference);
    EXPECT_EQ(reference.m_FileID, 2);
    EXPECT_EQ(reference.m_PathID, 5);
    InstanceIDToFileReference(inOut, reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 9);
    for (int round = 0; round < 2; ++round)
    {
        InstanceIDToFileReference(inNew, reference);
        EXPECT_EQ(reference.m_FileID, 3);
        EXPECT_EQ(reference.m_PathID, -4);
        EXPECT_EQ(file->GetExternalCount(), 3u);
    }
    EXPECT_STREQ(file->GetExternal(2).path.c_str(), "New.assets");
    for (InstanceID unknown : {0, 1000, -12})
    {
        InstanceIDToFileReference(unknown, reference);
        EXPECT_EQ(reference.m_FileID, 0);
        EXPECT_EQ(reference.m_PathID, 0);
    }
    // What was written reads back as the same objects.
    m_Manager->SetActiveFile(out, kActiveReadFile);
    for (InstanceID id : {inB, inOut, inNew})
    {
        InstanceIDToFileReference(id, reference);
        InstanceID back = 0;
        FileReferenceToInstanceID(reference, back);
        EXPECT_EQ(back, id);
    }
    m_Manager->Unlock();

    DestroyPersistentObjectManager();
    InstanceID after = -5;
    FileReferenceToInstanceID(FileReference{0, 9}, after);
    EXPECT_EQ(after, 0);
}

TEST_F(PersistentManagerTest, UnloadingUnusedStreamsKeepsExternalStreamsAndDestroyedObjects)
{
    WriteFile("a.assets");
    WriteFile("c.assets");
    WriteFile("bundle.data");
    LogCapture log;
    m_Manager->Lock();
    ASSERT_NE(m_Manager->GetSerializedFile(Str("a.assets")), nullptr);
    ASSERT_NE(m_Manager->GetSerializedFile(Str("c.assets")), nullptr);
    ASSERT_TRUE(m_Manager->LoadExternalStream(Str("CAB-bundle"), Str(m_Folder / "bundle.data"), 256, 0, -1));
    EXPECT_TRUE(m_Manager->IsExternalStream(Str("CAB-bundle")));
    const InstanceID inA = m_Manager->PathAndLocalIDToInstanceID(Str("a.assets"), 1);
    const InstanceID destroyed = m_Manager->PathAndLocalIDToInstanceID(Str("c.assets"), 5);
    m_Manager->RecordDestroyedObject(destroyed);
    EXPECT_TRUE(m_Manager->GetStream(Str("c.assets"))->IsDestroyed(5));
    EXPECT_FALSE(m_Manager->GetStream(Str("c.assets"))->IsDestroyed(1));

    EXPECT_FALSE(m_Manager->LoadExternalStream(Str("CAB-bundle"), Str(m_Folder / "bundle.data"), 256, 0, -1));
    EXPECT_FALSE(
        m_Manager->LoadExternalStream(Str("CAB-missing"), Str(m_Folder / "missing.data"), 256, 0, -1));
    m_Manager->UnloadUnusedStreams();
    m_Manager->Unlock();

    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Tryng to load a stream which is already loaded.");
    EXPECT_NE(log.Output().find("Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n"),
              std::string::npos)
        << log.Output();
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("a.assets")));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(Str("c.assets")));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(Str("CAB-bundle")));
    // IDs outlive their stream, which opens again on the next use.
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID(Str("a.assets"), 1), inA);
    m_Manager->Lock();
    EXPECT_NE(m_Manager->GetSerializedFile(Str("a.assets")), nullptr);
    m_Manager->Unlock();

    m_Manager->UnloadExternalStreams();
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("CAB-bundle")));
    EXPECT_FALSE(m_Manager->IsExternalStream(Str("CAB-bundle")));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(Str("a.assets")));

    // Closing one stream keeps its destroyed list unless asked to free it.
    m_Manager->UnloadStream(Str("C.assets"), false);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("c.assets")));
    m_Manager->Lock();
    EXPECT_TRUE(m_Manager->GetStream(Str("c.assets"))->IsDestroyed(5));
    m_Manager->Unlock();
    m_Manager->UnloadStream(Str("c.assets"), true);
    m_Manager->Lock();
    EXPECT_FALSE(m_Manager->GetStream(Str("c.assets"))->IsDestroyed(5));
    m_Manager->Unlock();
    m_Manager->UnloadAllStreams();
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("a.assets")));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(Str("c.assets")));
}

TEST_F(PersistentManagerTest, InstanceIDsOfFilesThroughTheManager)
{
    EXPECT_FALSE(m_Manager->ForgetFileInstanceIDs(Str("never.assets")));
    const InstanceID first = m_Manager->PathAndLocalIDToInstanceID(Str("f.assets"), 3);
    EXPECT_EQ(first, 2);
    InstanceID viaEntry = 0;
    ExternalFileEntry entry;
    entry.path = Str("F.ASSETS");
    m_Manager->Lock();
    m_Manager->FileIdentifierAndLocalIDToInstanceID(entry, 3, viaEntry);
    m_Manager->Unlock();
    EXPECT_EQ(viaEntry, first);

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(first, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, Index("f.assets", false));
    EXPECT_EQ(identifier.localIdentifierInFile, 3);
    EXPECT_EQ(m_Manager->SerializedObjectIdentifierToInstanceID(identifier), first);
    EXPECT_EQ(m_Manager->InstanceIDToLocalIdentifier(999), 0);
    EXPECT_TRUE(m_Manager->InstanceIDToPathName(999).empty());

    Object* live = ProduceObject(TypeOf<SerializedTestAsset>(), first, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(live, nullptr);
    InstanceIDSet loaded;
    m_Manager->GetLoadedInstanceIDsOfFile(Str("f.assets"), loaded);
    EXPECT_EQ(loaded, (InstanceIDSet{first}));
    DeleteObject(live);

    EXPECT_TRUE(m_Manager->ForgetFileInstanceIDs(Str("f.assets")));
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(first, identifier));
    m_Manager->SetHighestInstanceID(100);
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID(Str("f.assets"), 3), 102);
}
