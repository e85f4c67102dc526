#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SerializedFileLegacy.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace serializedtest;

namespace
{
ClassID ClassOf(SerializedFile& file, std::int64_t id)
{
    const TypeInfo* type = file.GetObjectType(id);
    return type != nullptr ? type->classID : -1;
}

std::uint32_t TypeIndexOf(SerializedFile& file, std::int64_t id)
{
    for (const SerializedFileObjectEntry& entry : file.GetObjects())
    {
        if (entry.localIdentifier == id)
            return entry.typeIndex;
    }
    return SerializedFile::kNoTypeIndex;
}

// A script object's stored layout: a 5-byte field aligned after, then the script reference.
std::vector<Node> ScriptTree(bool variableBeforeScript = false, bool withScript = true)
{
    std::vector<Node> tree = {{0, "MonoBehaviour", "Base", -1, 0x8000}};
    if (variableBeforeScript)
        tree.push_back({1, "string", "m_Name", -1});
    else
        tree.push_back({1, "Flags", "m_Flags", 5, 0x4000});
    if (withScript)
    {
        tree.push_back({1, "PPtr<MonoScript>", "m_Script", 8});
        tree.push_back({2, "int", "m_FileID", 4});
        tree.push_back({2, "int", "m_PathID", 4});
    }
    return tree;
}

Bytes ScriptObjectBytes(std::int32_t fileID, std::int32_t pathID, bool bigEndian)
{
    ByteWriter out(bigEndian);
    out.Raw({1, 2, 3, 4, 5});
    out.Align4();
    out.I32(fileID);
    out.I32(pathID);
    return out.Get();
}

ObjectRecord ScriptObject(std::int64_t id, std::int32_t fileID, std::int32_t pathID, bool bigEndian)
{
    ObjectRecord object;
    object.localIdentifier = id;
    object.type = 114;
    object.classID = 114;
    object.data = ScriptObjectBytes(fileID, pathID, bigEndian);
    return object;
}
} // namespace

TEST_F(SerializedFileTest, OldScriptTypeIdentifierTakesTheClassOfItsObjects)
{
    FileDescription description = AssetFile(15, false);
    description.types[0].classID = -5;
    for (ObjectRecord& object : description.objects)
        object.type = -5;
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
    ASSERT_EQ(file->GetTypes().size(), 1u);
    EXPECT_EQ(file->GetObjectType(1), TypeOf<SerializedTestAsset>());
    EXPECT_EQ(file->GetTypes()[0].m_LayoutCheckAllowed, 0);

    // Its layout is never compared, so the equal stored tree is still read safely.
    SerializedTestAsset* asset = MakeAsset();
    bool usedSafeRead = false;
    EXPECT_TRUE(file->ReadObject(1, 1, true, nullptr, &usedSafeRead, *asset));
    EXPECT_TRUE(usedSafeRead);
    EXPECT_STREQ(asset->m_Text.c_str(), "hello");
    EXPECT_EQ(file->GetTypes()[0].m_LayoutComparison, kLayoutNotCompared);
    DeleteObject(asset);
}

TEST_F(SerializedFileTest, OldObjectRecordsCorrectOrSplitTheirTypes)
{
    // A record of another class splits the type; an identifier no type record carried falls to type 0.
    FileDescription description = AssetFile(13, false);
    description.objects[1].classID = 31000;
    ObjectRecord stray = AssetObject(13, 9, AssetBytes(1, "x", 1.0f, false));
    stray.type = 4242;
    description.objects.push_back(stray);
    OpenedFile file;
    ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
    EXPECT_EQ(ClassOf(file.Get(), 1), kTestAssetClassID);
    EXPECT_EQ(ClassOf(file.Get(), 5), 31000);
    EXPECT_EQ(TypeIndexOf(file.Get(), 5), 1u);
    EXPECT_EQ(file->GetTypes()[1].m_LayoutCheckAllowed, 0);
    EXPECT_EQ(TypeIndexOf(file.Get(), 9), 0u);
}

TEST_F(SerializedFileTest, StrippedFlagOfLaterObjectsMustAgreeWithTheFirst)
{
    FileDescription description = AssetFile(16, false);
    description.objects[0].stripped = 1;
    OpenedFile file;
    LogCapture capture;
    EXPECT_EQ(file.Open(WriteSerializedFile(description), 0, 0, -1, "level2"), kSerializedFileOpenInvalid);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Invalid serialized file. File: \"level2\"");
}

TEST_F(SerializedFileTest, AnotherScriptIndexGetsItsOwnTypeEntry)
{
    for (bool hashed : {true, false})
    {
        SCOPED_TRACE(hashed ? "old type hash set" : "zero old type hash");
        FileDescription description = AssetFile(16, false);
        if (hashed)
            description.types[0].oldTypeHash[2] = 0x55;
        description.scriptTypes = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
        description.objects[0].scriptTypeIndex = 0;
        description.objects[1].scriptTypeIndex = 3;
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        ASSERT_EQ(file->GetTypes().size(), 2u);
        EXPECT_EQ(file->GetTypes()[0].m_ScriptTypeIndex, 0);
        EXPECT_EQ(TypeIndexOf(file.Get(), 5), 1u);
        const SerializedType& added = file->GetTypes()[1];
        EXPECT_EQ(added.m_ScriptTypeIndex, 3);
        EXPECT_EQ(added.m_Type, TypeOf<SerializedTestAsset>());
        EXPECT_EQ(added.m_LayoutCheckAllowed, 1);
        EXPECT_EQ(added.m_OldTypeHash, file->GetTypes()[0].m_OldTypeHash);
        if (hashed)
        {
            ASSERT_NE(added.m_StoredTypeTree, nullptr);
            EXPECT_NE(added.m_StoredTypeTree, file->GetTypes()[0].m_StoredTypeTree);
            EXPECT_EQ(added.m_StoredTypeTree->GetNodeCount(), 7);
            EXPECT_STREQ(added.m_StoredTypeTree->Root().Type(), "SerializedTestAsset");
        }
        else
            EXPECT_EQ(added.m_StoredTypeTree, nullptr);
        FileReference script = {};
        ASSERT_TRUE(file->GetObjectInfo(5, nullptr, &script, nullptr));
        EXPECT_EQ(script.m_PathID, 4);
    }
}

TEST_F(SerializedFileTest, OldScriptObjectsGiveUpTheirScriptFromTheirBytes)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        FileDescription description;
        description.version = 10;
        description.bigEndian = bigEndian;
        TypeRecord script;
        script.classID = 114;
        script.tree = ScriptTree();
        description.types.push_back(script);
        description.objects.push_back(ScriptObject(1, 1, 77, bigEndian));
        description.objects.push_back(ScriptObject(2, 0, -5, bigEndian));
        description.objects.push_back(ScriptObject(3, 1, 77, bigEndian));
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        const dynamic_array<FileReference>& scripts = file->GetScriptTypes();
        ASSERT_EQ(scripts.size(), 2u);
        EXPECT_EQ(scripts[0].m_FileID, 1);
        EXPECT_EQ(scripts[0].m_PathID, 77);
        EXPECT_EQ(scripts[1].m_FileID, 0);
        EXPECT_EQ(scripts[1].m_PathID, -5);
        // The first object fixed the type's script; the second has its own entry, the third shares the
        // first's.
        EXPECT_EQ(TypeIndexOf(file.Get(), 1), 0u);
        EXPECT_EQ(TypeIndexOf(file.Get(), 2), 1u);
        EXPECT_EQ(TypeIndexOf(file.Get(), 3), 0u);
        FileReference reference = {};
        ASSERT_TRUE(file->GetObjectInfo(2, nullptr, &reference, nullptr));
        EXPECT_EQ(reference.m_PathID, -5);
    }
}

TEST_F(SerializedFileTest, ScriptThatCannotBeExtractedFailsTheOpen)
{
    struct Case
    {
        const char* what;
        std::vector<Node> tree;
        std::optional<std::uint32_t> byteSize;
        // The object record names another class than its type record: the split type has no tree.
        bool splitWithoutTree;
    };
    const Case cases[] = {
        {"variable-size field before the script", ScriptTree(true), {}, false},
        {"no script field", ScriptTree(false, false), {}, false},
        {"script past the object's bytes", ScriptTree(), 12u, false},
        {"type without a stored tree", AssetTree(), {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileDescription description;
        description.version = 10;
        TypeRecord type;
        type.classID = c.splitWithoutTree ? kTestAssetClassID : 114;
        type.tree = c.tree;
        description.types.push_back(type);
        ObjectRecord object = ScriptObject(1, 1, 77, false);
        object.type = type.classID;
        object.byteSize = c.byteSize;
        description.objects.push_back(object);
        OpenedFile file;
        LogCapture capture;
        EXPECT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenInvalid);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Script extraction failure");
    }
}

TEST_F(SerializedFileTest, RetiredClassIDsAreReplacedAfterTheMetadataRead)
{
    struct Case
    {
        std::int32_t storedClassID;
        bool hashed;
        ClassID expectedClassID;
        bool expectTree;
    };
    const Case cases[] = {
        {243, true, 273, true},   {243, false, 273, false}, {241, true, 240, true},
        {245, true, 272, true},   {1011, true, 319, true},  {1012, true, 319, true},
        {1052, true, 1055, true}, {-7, true, -1, true},     {31000, true, 31000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedClassID);
        FileDescription description = AssetFile(17, false);
        description.types[0].classID = c.storedClassID;
        if (c.hashed)
            description.types[0].oldTypeHash[0] = 1;
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        EXPECT_EQ(ClassOf(file.Get(), 1), c.expectedClassID);
        EXPECT_EQ(TypeIndexOf(file.Get(), 1), TypeIndexOf(file.Get(), 5));
        EXPECT_EQ(file->GetObjectTypeTree(1) != nullptr, c.expectTree);
    }
}

TEST_F(SerializedFileTest, BuiltinScriptOfTheDefaultResourcesBecomesItsClass)
{
    struct Case
    {
        const char* what;
        std::uint32_t guid[4];
        const char* path;
        std::int32_t fileIndex;
        std::int64_t localIdentifier;
        ClassID expected;
    };
    const Case cases[] = {
        {"default resources by GUID", {0, 0, 14, 0}, "anything", 1, 12000, 218},
        {"default resources by path", {9, 9, 9, 9}, "library/moxel default resources", 1, 12000, 218},
        {"path differs in case", {9, 9, 9, 9}, "Library/moxel default resources", 1, 12000, 114},
        {"another script", {0, 0, 14, 0}, "anything", 1, 12001, 114},
        {"this file's script", {0, 0, 14, 0}, "anything", 0, 12000, 114},
        {"file index past the externals", {0, 0, 14, 0}, "anything", 2, 12000, 114},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileDescription description = AssetFile(17, false);
        description.types[0].classID = 114;
        description.types[0].scriptTypeIndex = 0;
        description.scriptTypes = {{c.fileIndex, c.localIdentifier}};
        ExternalRecord external;
        std::copy(std::begin(c.guid), std::end(c.guid), external.guid);
        external.path = c.path;
        description.externals.push_back(external);
        OpenedFile file;
        ASSERT_EQ(file.Open(WriteSerializedFile(description)), kSerializedFileOpenSuccess);
        EXPECT_EQ(ClassOf(file.Get(), 1), c.expected);
        const std::int16_t expectedScriptIndex = c.expected == 218 ? -1 : 0;
        EXPECT_EQ(file->GetTypes()[TypeIndexOf(file.Get(), 1)].m_ScriptTypeIndex, expectedScriptIndex);
    }
}

TEST_F(SerializedFileTest, ReplacementRulesOnTheirOwn)
{
    EXPECT_EQ(RemapLegacyClassID(nullptr), nullptr);
    EXPECT_EQ(RemapLegacyClassID(TypeOf<SerializedTestAsset>()), TypeOf<SerializedTestAsset>());
    EXPECT_EQ(RemapLegacyClassID(GetUnregisteredTypeForClassID(-3)), nullptr);
    const TypeInfo* replaced = RemapLegacyClassID(GetUnregisteredTypeForClassID(1046));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->classID, 1055);

    ExternalFileEntry external;
    external.guid = GUID(0, 0, 14, 0);
    EXPECT_EQ(GetBuiltinScriptReplacementClassID(external, 12000), 218);
    EXPECT_EQ(GetBuiltinScriptReplacementClassID(external, 1), -1);
    external.guid = GUID();
    EXPECT_EQ(GetBuiltinScriptReplacementClassID(external, 12000), -1);
    external.path = "library/moxel default resources";
    EXPECT_EQ(GetBuiltinScriptReplacementClassID(external, 12000), 218);
}
