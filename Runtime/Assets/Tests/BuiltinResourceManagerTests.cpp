// The built-in resources: the table by name and class, objects loaded on first use from the
// built-in resources file through the persistent manager, the lookup's type rules and messages.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"

namespace
{
using serializedtest::FileDescription;
using serializedtest::ObjectRecord;
using serializedtest::TypeRecord;

constexpr ClassID kMaterialID = 21;
constexpr ClassID kTextureID = 27;
constexpr ClassID kTexture2DID = 28;
constexpr ClassID kMeshID = 43;
constexpr ClassID kMonoScriptID = 115;
constexpr ClassID kFontID = 128;
constexpr ClassID kSpriteID = 213;

// Bodies for two core classes of the built-in file, with nothing stored.
class Texture2DStandIn : public Object
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture2DStandIn, Object, 28)
    explicit Texture2DStandIn(MemLabelIdentifier label) : Object(label) {}
};

class MaterialStandIn : public Object
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MaterialStandIn, Object, 21)
    explicit MaterialStandIn(MemLabelIdentifier label) : Object(label) {}
};

const TypeInfo* ClassType(ClassID classID)
{
    const TypeInfo* type = FindTypeByClassID(classID);
    return type != nullptr ? type : GetUnregisteredTypeForClassID(classID);
}

std::string MissingMessage(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}

std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        out.push_back(entry.message);
    return out;
}

class BuiltinResourceManagerTest : public serializedtest::PersistentManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kTexture2DID, &ProduceClassObject<Texture2DStandIn>,
                                           sizeof(Texture2DStandIn)));
        ASSERT_TRUE(AttachCoreClassFactory(kMaterialID, &ProduceClassObject<MaterialStandIn>,
                                           sizeof(MaterialStandIn)));
        RegisterAllClasses();
    }
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        CreateBuiltinResourceManager();
        ASSERT_NE(GetBuiltinResourceManager(), nullptr);
    }
    void TearDown() override
    {
        GetBuiltinResourceManager()->DestroyAllResources();
        DestroyBuiltinResourceManager();
        PersistentManagerTest::TearDown();
        AttachCoreClassFactory(kTexture2DID, nullptr, 0);
        AttachCoreClassFactory(kMaterialID, nullptr, 0);
    }

    // The built-in file with the soft texture and the font's material and texture (not its font).
    void WriteBuiltinFile()
    {
        FileDescription file;
        file.typeTrees = false;
        TypeRecord texture;
        texture.classID = kTexture2DID;
        TypeRecord material;
        material.classID = kMaterialID;
        file.types = {texture, material};
        const auto object = [](std::int64_t local, std::int32_t type, ClassID classID)
        {
            ObjectRecord record;
            record.localIdentifier = local;
            record.type = type;
            record.classID = static_cast<std::int16_t>(classID);
            return record;
        };
        file.objects = {object(10001, 0, kTexture2DID), object(10100, 1, kMaterialID),
                        object(10103, 0, kTexture2DID)};
        ASSERT_EQ(mkdir((m_Folder / "Library").c_str(), 0755), 0);
        WriteFile("Library/moxel default resources", file);
    }

    InstanceID IDOf(std::int64_t local)
    {
        return m_Manager->PathAndLocalIDToInstanceID(core::string(kBuiltinResourcesPath), local);
    }
};

TEST_F(BuiltinResourceManagerTest, TableFindsEachObjectByNameAndExactClass)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = *GetBuiltinResourceManager();
    EXPECT_TRUE(IsBuiltinResourceManagerInitialized());
    EXPECT_TRUE(manager.IsReady());
    EXPECT_EQ(manager.GetResourcePath(), core::string("Library/moxel default resources"));

    // Sorted by name, then ClassID; every entry has its own instance ID.
    const dynamic_array<BuiltinResource>& entries = manager.GetResources();
    ASSERT_EQ(entries.size(), 57u);
    std::set<InstanceID> ids;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_GT(entries[i].instanceID, 0);
        EXPECT_EQ(entries[i].instanceID, IDOf(entries[i].localIdentifier));
        ids.insert(entries[i].instanceID);
        if (i > 0)
        {
            const int order = std::strcmp(entries[i - 1].name, entries[i].name);
            EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].type->classID < entries[i].type->classID))
                << entries[i].name;
        }
    }
    EXPECT_EQ(ids.size(), entries.size());

    struct Case
    {
        ClassID classID; // 0: no type
        const char* name;
        std::int64_t local; // 0: not found
    };
    const Case cases[] = {
        {kMaterialID, "Arial.ttf", 10100},
        {kFontID, "Arial.ttf", 10102},
        {kTexture2DID, "Arial.ttf", 10103},
        {kMeshID, "Arial.ttf", 0},
        {kTexture2DID, "MoxelSplash-cube.png", 10403},
        {kSpriteID, "MoxelSplash-cube.png", 10404},
        {kTexture2DID, "GameSkin/slidert humb hover.png", 11012},
        {kTexture2DID, "GameSkin/slider thumb hover.png", 0},
        {kMonoScriptID, "GUISkin", 12001},
        {kMeshID, "Sphere.fbx", 10200},
        {kTexture2DID, "Soft.psd", 10001},
        {kTextureID, "Soft.psd", 0}, // a base class is not the class of the row
        {kTexture2DID, "soft.psd", 0},
        {0, "Soft.psd", 0},
        {kTexture2DID, "", 0},
    };
    for (const Case& c : cases)
    {
        const TypeInfo* type = c.classID != 0 ? ClassType(c.classID) : nullptr;
        EXPECT_EQ(manager.GetResourceInstanceID(type, core::string(c.name)), c.local != 0 ? IDOf(c.local) : 0)
            << c.name << " as class " << c.classID;
    }
}

TEST_F(BuiltinResourceManagerTest, ObjectsLoadOnFirstUseAndKeepTheirInstanceIDs)
{
    WriteBuiltinFile();
    InitializeBuiltinResources();
    const TypeInfo* texture2D = ClassType(kTexture2DID);
    const TypeInfo* material = ClassType(kMaterialID);

    const InstanceID fontTexture = IDOf(10103);
    EXPECT_EQ(GetInstanceIdMap()->Find(fontTexture), GetInstanceIdMap()->end());
    LogCapture log;
    Object* texture = GetBuiltinResource(texture2D, core::string("Arial.ttf"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), fontTexture);
    EXPECT_EQ(texture->GetTypeInfo(), texture2D);
    EXPECT_EQ(GetBuiltinResource(texture2D, core::string("Arial.ttf")), texture);
    EXPECT_EQ(GetBuiltinResourceManager()->GetResourceInstanceID(texture2D, core::string("Arial.ttf")),
              fontTexture);

    Object* fontMaterial = GetBuiltinResource(material, core::string("Arial.ttf"));
    ASSERT_NE(fontMaterial, nullptr);
    EXPECT_EQ(fontMaterial->GetInstanceID(), IDOf(10100));
    EXPECT_EQ(fontMaterial->GetTypeInfo(), material);
    EXPECT_TRUE(Messages(log).empty());

    // No row of the class, a base class, a misspelt name, or an object the file lacks (the font):
    // null with the message, every time.
    const std::pair<const TypeInfo*, const char*> failures[] = {
        {ClassType(kMeshID), "Arial.ttf"}, {ClassType(kTextureID), "Soft.psd"}, {texture2D, "soft.psd"},
        {ClassType(kFontID), "Arial.ttf"}, {ClassType(kFontID), "Arial.ttf"},
    };
    std::vector<std::string> expected;
    for (const auto& failure : failures)
    {
        EXPECT_EQ(GetBuiltinResource(failure.first, core::string(failure.second)), nullptr) << failure.second;
        expected.push_back(MissingMessage(failure.second));
    }
    EXPECT_EQ(Messages(log), expected);

    // Shutdown deletes what was loaded and empties the table.
    GetBuiltinResourceManager()->DestroyAllResources();
    EXPECT_EQ(GetInstanceIdMap()->Find(fontTexture), GetInstanceIdMap()->end());
    EXPECT_TRUE(GetBuiltinResourceManager()->GetResources().empty());
}

TEST_F(BuiltinResourceManagerTest, BeforeInitializationOnlyTheSoftTextureIsReported)
{
    WriteBuiltinFile();
    LogCapture log;
    EXPECT_EQ(GetBuiltinResource(ClassType(kTexture2DID), core::string("Arial.ttf")), nullptr);
    EXPECT_TRUE(Messages(log).empty());
    EXPECT_EQ(GetBuiltinResource(ClassType(kTexture2DID), core::string("Soft.psd")), nullptr);
    EXPECT_EQ(Messages(log), std::vector<std::string>{MissingMessage("Soft.psd")});
    EXPECT_FALSE(IsBuiltinResourceManagerInitialized());

    InitializeBuiltinResources();
    EXPECT_TRUE(IsBuiltinResourceManagerInitialized());
    EXPECT_NE(GetBuiltinResource(ClassType(kTexture2DID), core::string("Soft.psd")), nullptr);
}

TEST_F(BuiltinResourceManagerTest, DestroyingTheManagerClearsTheInitializedFlag)
{
    InitializeBuiltinResources();
    ASSERT_TRUE(IsBuiltinResourceManagerInitialized());
    DestroyBuiltinResourceManager();
    EXPECT_FALSE(IsBuiltinResourceManagerInitialized());
    EXPECT_EQ(GetBuiltinResourceManager(), nullptr);
    CreateBuiltinResourceManager(); // for the fixture's tear-down
    EXPECT_FALSE(IsBuiltinResourceManagerInitialized());
}
TEST_F(BuiltinResourceManagerTest, ScriptsAndShadersRegisterUnderTheirClassesWithTheirFlags)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = *GetBuiltinResourceManager();
    const InstanceID script = manager.RegisterScript(20001, "ExtraScript");
    const InstanceID shader = manager.RegisterShader(20002, "Extra.shader", "Shader \"Extra\" {}", 6);
    EXPECT_EQ(script, IDOf(20001));
    EXPECT_EQ(shader, IDOf(20002));
    const BuiltinResource& scriptEntry = manager.GetResources()[manager.GetResources().size() - 2];
    const BuiltinResource& shaderEntry = manager.GetResources().back();
    EXPECT_EQ(scriptEntry.type->classID, 115);
    EXPECT_EQ(scriptEntry.flags, 0);
    EXPECT_EQ(shaderEntry.type->classID, 48);
    EXPECT_EQ(shaderEntry.flags, 6);
    EXPECT_STREQ(shaderEntry.name, "Extra.shader");
}
} // namespace
