#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct ExpectedClass
{
    const char* name;
    ClassID classID;
    const char* baseName;
    const char* namespaceName;
    bool isAbstract;
    bool isSealed;
};

// Every core class in the order the engine registers them, with its base and flags.
const ExpectedClass kExpectedCoreClasses[] = {
    {"AssetBundle", 142, "NamedObject", "", false, false},
    {"AssetBundleManifest", 290, "NamedObject", "", false, false},
    {"Behaviour", 8, "Component", "", true, false},
    {"BillboardAsset", 226, "NamedObject", "", false, true},
    {"BillboardRenderer", 227, "Renderer", "", false, true},
    {"BuildSettings", 141, "GlobalGameManager", "", false, false},
    {"Camera", 20, "Behaviour", "", false, true},
    {"ComputeShader", 72, "NamedObject", "", false, false},
    {"Cubemap", 89, "Texture2D", "", false, false},
    {"CustomRenderTexture", 86, "RenderTexture", "", false, false},
    {"CubemapArray", 188, "Texture", "", false, false},
    {"CGProgram", 109, "TextAsset", "", false, false},
    {"DelayedCallManager", 98, "GlobalGameManager", "", false, false},
    {"EditorExtension", 18, "Object", "", true, false},
    {"Flare", 121, "NamedObject", "", false, false},
    {"FlareLayer", 124, "Behaviour", "", false, false},
    {"GameObject", 1, "EditorExtension", "", false, false},
    {"GameManager", 9, "Object", "", true, false},
    {"GlobalGameManager", 6, "GameManager", "", true, false},
    {"GraphicsSettings", 30, "GlobalGameManager", "", false, false},
    {"GUIElement", 133, "Behaviour", "", true, false},
    {"GUILayer", 92, "Behaviour", "", false, false},
    {"GUITexture", 131, "GUIElement", "", false, false},
    {"Halo", 122, "Behaviour", "", false, false},
    {"HaloLayer", 125, "Behaviour", "", false, false},
    {"InputManager", 13, "GlobalGameManager", "", false, false},
    {"LensFlare", 123, "Behaviour", "", false, false},
    {"LevelGameManager", 3, "GameManager", "", true, false},
    {"Light", 108, "Behaviour", "", false, true},
    {"LightProbeGroup", 220, "Behaviour", "", false, false},
    {"LightProbeProxyVolume", 259, "Behaviour", "", false, true},
    {"LightProbes", 258, "NamedObject", "", false, false},
    {"LightmapSettings", 157, "LevelGameManager", "", false, false},
    {"LineRenderer", 120, "Renderer", "", false, false},
    {"LODGroup", 205, "Component", "", false, false},
    {"Material", 21, "NamedObject", "", false, false},
    {"Mesh", 43, "NamedObject", "", false, false},
    {"MeshFilter", 33, "Component", "", false, false},
    {"MeshRenderer", 23, "Renderer", "", false, true},
    {"NamedObject", 130, "EditorExtension", "", true, false},
    {"OcclusionArea", 192, "Component", "", false, false},
    {"OcclusionCullingData", 363, "NamedObject", "", false, false},
    {"OcclusionPortal", 41, "Component", "", false, false},
    {"PlayerSettings", 129, "GlobalGameManager", "", false, false},
    {"PreloadData", 150, "NamedObject", "", false, false},
    {"ProceduralMaterial", 185, "Material", "", false, false},
    {"ProceduralTexture", 186, "Texture", "", false, false},
    {"Projector", 119, "Behaviour", "", false, false},
    {"ReflectionProbe", 215, "Behaviour", "", false, true},
    {"Renderer", 25, "Component", "", true, false},
    {"RenderSettings", 104, "LevelGameManager", "", false, false},
    {"RenderTexture", 84, "Texture", "", false, false},
    {"ResourceManager", 147, "GlobalGameManager", "", false, false},
    {"RuntimeInitializeOnLoadManager", 300, "GlobalGameManager", "", false, false},
    {"ScriptMapper", 94, "GlobalGameManager", "", false, false},
    {"Shader", 48, "NamedObject", "", false, false},
    {"ShaderVariantCollection", 200, "NamedObject", "", false, false},
    {"SkinnedMeshRenderer", 137, "Renderer", "", false, false},
    {"Skybox", 45, "Behaviour", "", false, false},
    {"SparseTexture", 171, "Texture", "", false, false},
    {"SpeedTreeWindAsset", 228, "NamedObject", "", false, false},
    {"SortingGroup", 210, "Behaviour", "", false, true},
    {"SpriteRenderer", 212, "Renderer", "", false, true},
    {"Sprite", 213, "NamedObject", "", false, false},
    {"SubstanceArchive", 184, "NamedObject", "", false, false},
    {"TagManager", 78, "GlobalGameManager", "", false, true},
    {"TimeManager", 5, "GlobalGameManager", "", false, false},
    {"TextAsset", 49, "NamedObject", "", false, false},
    {"Texture", 27, "NamedObject", "", true, false},
    {"Texture2D", 28, "Texture", "", false, false},
    {"Texture2DArray", 187, "Texture", "", false, false},
    {"Texture3D", 117, "Texture", "", false, false},
    {"TrailRenderer", 96, "Renderer", "", false, false},
    {"Transform", 4, "Component", "", false, false},
    {"QualitySettings", 47, "GlobalGameManager", "", false, false},
    {"WindZone", 182, "Behaviour", "", false, false},
    {"Component", 2, "EditorExtension", "Moxel", false, false},
    {"RectTransform", 224, "Transform", "UI", false, true},
    {"MonoBehaviour", 114, "Behaviour", "", false, true},
    {"MonoManager", 116, "GlobalGameManager", "", false, false},
    {"MonoScript", 115, "TextAsset", "", false, false},
    {"LowerResBlitTexture", 1480428607, "Texture", "", false, false},
    {"SpriteAtlas", 687078895, "NamedObject", "", false, false},
    {"MasterServerInterface", 155, "GlobalGameManager", "", false, false},
    {"NetworkManager", 149, "GlobalGameManager", "", false, false},
    {"NetworkView", 148, "Behaviour", "", false, false},
};

const ClassID kExpectedNonObjectTypeOrder[] = {100000, 100001, 100002, 100011, 100010, 100005,
                                               100009, 100008, 100004, 100007, 100003, 100006};

// A body for Mesh, as the subsystem that owns meshes would declare it.
class TestMeshBody : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(TestMeshBody, NamedObject, 43)
    explicit TestMeshBody(MemLabelIdentifier label) : NamedObject(label) {}
};

const TypeInfo* Type(const char* name)
{
    const TypeInfo* type = FindTypeByName(name, 0);
    EXPECT_NE(type, nullptr) << name;
    return type;
}

int ErrorCount(const LogCapture& capture)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.mode == kLogModeError ? 1 : 0;
    return count;
}

class EngineClassRegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        SetModuleInitializationStep(nullptr);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // A fresh registry holding Object only, as at the start of class registration.
    static void RestartRegistry()
    {
        ObjectModuleCleanup();
        ASSERT_TRUE(ObjectModuleInitialize());
    }

    static Object* Produce(const TypeInfo* type)
    {
        return ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
    }
};

TEST_F(EngineClassRegistrationTest, EveryCoreClassIsFoundByClassIDAndByNameWithItsBaseAndFlags)
{
    for (const ExpectedClass& expected : kExpectedCoreClasses)
    {
        SCOPED_TRACE(expected.name);
        const TypeInfo* byID = FindTypeByClassID(expected.classID);
        ASSERT_NE(byID, nullptr);
        EXPECT_STREQ(byID->name, expected.name);
        EXPECT_EQ(FindTypeByName(expected.name, 0), byID);
        EXPECT_EQ(GetCoreClassType(expected.classID), byID);
        ASSERT_NE(byID->base, nullptr);
        EXPECT_STREQ(byID->base->name, expected.baseName);
        EXPECT_STREQ(byID->namespaceName, expected.namespaceName);
        EXPECT_EQ(byID->isAbstract, expected.isAbstract);
        EXPECT_EQ(byID->isSealed, expected.isSealed);
        EXPECT_FALSE(byID->isStripped);
        EXPECT_NE(byID->typeIndex, kUndefinedTypeIndex);
        EXPECT_TRUE(byID->IsDerivedFrom(TypeOf<Object>()));
        EXPECT_NE(byID->factory, nullptr);
    }
    const TypeInfo* vector = FindTypeByClassID(100005);
    ASSERT_NE(vector, nullptr);
    EXPECT_STREQ(vector->name, "Vector3f");
    EXPECT_EQ(FindTypeByName("transform", 0), nullptr);
    EXPECT_EQ(FindTypeByName("transform", 1), FindTypeByClassID(4));
    EXPECT_EQ(GetCoreClassType(100005), nullptr);
    EXPECT_EQ(GetCoreClassType(12345), nullptr);
}

TEST_F(EngineClassRegistrationTest, ClassesRegisterInTheFixedOrderAfterTheNonObjectTypes)
{
    // Reserving every ClassID under another name makes each registration report itself, in order.
    RestartRegistry();
    std::vector<ClassID> expected(std::begin(kExpectedNonObjectTypeOrder),
                                  std::end(kExpectedNonObjectTypeOrder));
    for (const ExpectedClass& core : kExpectedCoreClasses)
        expected.push_back(core.classID);
    for (ClassID classID : expected)
        GetTypeRegistry()->RegisterClassIDName(classID, "Reserved");
    ASSERT_NE(FindTypeByClassID(0), nullptr); // Object is in before any other class

    LogCapture capture;
    RegisterAllClasses();
    std::vector<ClassID> reported;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        int classID = -1;
        if (std::sscanf(entry.message.c_str(), "ClassID %d", &classID) == 1)
            reported.push_back(classID);
        EXPECT_NE(entry.message.find("(Reserved)"), std::string::npos) << entry.message;
    }
    EXPECT_EQ(reported, expected);
}

TEST_F(EngineClassRegistrationTest, TypeIndicesNumberTheClassTreeWithObjectFirst)
{
    const TypeInfo* object = TypeOf<Object>();
    EXPECT_EQ(object->typeIndex, 0u);
    const std::uint32_t coreCount = sizeof(kExpectedCoreClasses) / sizeof(kExpectedCoreClasses[0]);
    EXPECT_EQ(object->descendantCount, coreCount + 1);
    EXPECT_EQ(GetRuntimeTypes().count, coreCount + 1 + 12);
    // The value types are roots of their own after Object's range.
    for (ClassID classID : kExpectedNonObjectTypeOrder)
    {
        const TypeInfo* type = FindTypeByClassID(classID);
        ASSERT_NE(type, nullptr);
        EXPECT_GE(type->typeIndex, object->descendantCount);
        EXPECT_EQ(type->descendantCount, 1u);
        EXPECT_FALSE(type->IsDerivedFrom(object));
    }

    // Siblings follow each other in byte order of their names.
    const TypeInfo* global = Type("GlobalGameManager");
    const TypeInfo* level = Type("LevelGameManager");
    EXPECT_EQ(Type("GameManager")->typeIndex + 1, global->typeIndex);
    EXPECT_EQ(global->typeIndex + global->descendantCount, level->typeIndex);
    const TypeInfo* component = Type("Component");
    const TypeInfo* gameObject = Type("GameObject");
    const TypeInfo* named = Type("NamedObject");
    EXPECT_EQ(Type("EditorExtension")->typeIndex + 1, component->typeIndex);
    EXPECT_EQ(component->typeIndex + component->descendantCount, gameObject->typeIndex);
    EXPECT_EQ(gameObject->typeIndex + 1, named->typeIndex);
    EXPECT_EQ(Type("Camera")->descendantCount, 1u);
    // Transform and its one subclass.
    EXPECT_EQ(Type("Transform")->descendantCount, 2u);
    EXPECT_EQ(Type("RectTransform")->typeIndex, Type("Transform")->typeIndex + 1);
    // Managers below GlobalGameManager: every bodiless one plus the time and delayed-call managers.
    EXPECT_EQ(global->descendantCount, 15u);
}

TEST_F(EngineClassRegistrationTest, DerivedTestsHoldAcrossTheClassTree)
{
    struct Case
    {
        const char* type;
        const char* base;
        bool derived;
    };
    const Case cases[] = {
        {"Transform", "Component", true},
        {"Transform", "Behaviour", false},
        {"RectTransform", "Transform", true},
        {"RectTransform", "Component", true},
        {"Transform", "RectTransform", false},
        {"MonoBehaviour", "Behaviour", true},
        {"MonoBehaviour", "Component", true},
        {"Camera", "Behaviour", true},
        {"MeshRenderer", "Renderer", true},
        {"Renderer", "Behaviour", false},
        {"GUITexture", "Behaviour", true},
        {"GameObject", "EditorExtension", true},
        {"GameObject", "Component", false},
        {"Cubemap", "Texture", true},
        {"CustomRenderTexture", "Texture", true},
        {"MonoScript", "TextAsset", true},
        {"Texture", "NamedObject", true},
        {"Mesh", "Texture", false},
        {"TimeManager", "GlobalGameManager", true},
        {"DelayedCallManager", "GameManager", true},
        {"RenderSettings", "LevelGameManager", true},
        {"PlayerSettings", "LevelGameManager", false},
        {"LevelGameManager", "GameManager", true},
        {"GameManager", "EditorExtension", false},
        {"TagManager", "Component", false},
        {"Component", "Object", true},
        {"Object", "Component", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Type(c.type)->IsDerivedFrom(Type(c.base)), c.derived) << c.type << " / " << c.base;

    dynamic_array<const TypeInfo*> concrete(kMemTempAlloc);
    FindAllDerivedClasses(Type("Component"), concrete, 1);
    auto contains = [&](const char* name)
    {
        for (const TypeInfo* type : concrete)
        {
            if (std::strcmp(type->name, name) == 0)
                return true;
        }
        return false;
    };
    ASSERT_FALSE(concrete.empty());
    EXPECT_STREQ(concrete[0]->name, "Component");
    EXPECT_TRUE(contains("Transform"));
    EXPECT_TRUE(contains("MonoBehaviour"));
    EXPECT_FALSE(contains("Behaviour"));
    EXPECT_FALSE(contains("Renderer"));
    EXPECT_FALSE(contains("GUIElement"));
    EXPECT_FALSE(contains("GameObject"));
}

TEST_F(EngineClassRegistrationTest, ClassesWithoutABodyAreRefusedWithTheirNameAndUseNoID)
{
    const char* const bodiless[] = {"Camera",    "Mesh",          "Texture2D",
                                    "Transform", "MonoBehaviour", "PlayerSettings"};
    for (const char* name : bodiless)
    {
        SCOPED_TRACE(name);
        const TypeInfo* type = Type(name);
        LogCapture capture;
        EXPECT_EQ(Produce(type), nullptr);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        const std::string wanted = "Cannot produce an object of class '" + std::string(name) + "' (ClassID " +
                                   std::to_string(type->classID) +
                                   "): the class has no implementation in this build.";
        EXPECT_EQ(entries[0].message, wanted);
    }
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);

    // Abstract classes make nothing and say nothing; classes with a body are made.
    {
        LogCapture capture;
        EXPECT_EQ(Produce(Type("Behaviour")), nullptr);
        EXPECT_EQ(Produce(Type("Texture")), nullptr);
        EXPECT_EQ(ErrorCount(capture), 0);
    }
    for (const char* name : {"TagManager", "DelayedCallManager"})
    {
        Object* manager = Produce(Type(name));
        ASSERT_NE(manager, nullptr) << name;
        EXPECT_EQ(manager->GetTypeInfo(), Type(name));
        EXPECT_TRUE(manager->IsDerivedFrom(Type("GlobalGameManager")));
        DeleteObject(manager);
    }
}

TEST_F(EngineClassRegistrationTest, AnAttachedBodyIsProducedThroughTheStableRecord)
{
    const TypeInfo* mesh = FindTypeByClassID(43);
    ASSERT_EQ(TypeOf<TestMeshBody>(), mesh);
    ASSERT_TRUE(AttachCoreClassFactory(43, &ProduceClassObject<TestMeshBody>, sizeof(TestMeshBody)));
    EXPECT_EQ(mesh->size, static_cast<std::int32_t>(sizeof(TestMeshBody)));
    Object* made = Produce(mesh);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeInfo(), mesh);
    EXPECT_TRUE(made->IsDerivedFrom<NamedObject>());
    EXPECT_TRUE(made->IsDerivedFrom(mesh));
    DeleteObject(made);

    // The attachment outlives a new registration of every class.
    RestartRegistry();
    RegisterAllClasses();
    ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    EXPECT_EQ(FindTypeByClassID(43), mesh);
    made = Produce(mesh);
    ASSERT_NE(made, nullptr);
    DeleteObject(made);

    // Detaching puts the refusal back.
    ASSERT_TRUE(AttachCoreClassFactory(43, nullptr, 0));
    LogCapture capture;
    EXPECT_EQ(Produce(mesh), nullptr);
    EXPECT_EQ(ErrorCount(capture), 1);
    EXPECT_EQ(mesh->size, -1);
}

TEST_F(EngineClassRegistrationTest, AttachingIsRefusedOutsideConcreteBodilessCoreClasses)
{
    const ClassID refused[] = {12345, 100005, 8 /* abstract */, 98 /* has its own body */};
    for (ClassID classID : refused)
    {
        LogCapture capture;
        EXPECT_FALSE(AttachCoreClassFactory(classID, &ProduceClassObject<TestMeshBody>, 8)) << classID;
        EXPECT_EQ(ErrorCount(capture), 1) << classID;
    }
    EXPECT_EQ(Type("Behaviour")->factory, &ProduceNoObject);
    Object* manager = Produce(Type("DelayedCallManager"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetTypeInfo(), Type("DelayedCallManager"));
    DeleteObject(manager);
}

std::vector<std::string> s_CameraHookCalls;
void RecordCameraInitialize()
{
    s_CameraHookCalls.push_back("initialize");
}
void RecordCameraPostInitialize()
{
    s_CameraHookCalls.push_back("post-initialize");
}
void RecordCameraCleanup()
{
    s_CameraHookCalls.push_back("cleanup");
}

TEST_F(EngineClassRegistrationTest, AttachedHooksAndAttributesReachTheRegisteredRecord)
{
    static const int kAttributeValue = 7;
    static const TypeAttribute kAttribute = {FindTypeByClassID(100000), &kAttributeValue};
    ASSERT_TRUE(
        AttachCoreClassHooks(20, &RecordCameraInitialize, &RecordCameraPostInitialize, &RecordCameraCleanup));
    ASSERT_TRUE(AttachCoreClassAttributes(20, &kAttribute, 1));
    // Attributes reach the registered record at once; hooks with the next registration.
    EXPECT_EQ(FindTypeByClassID(20)->attributes, &kAttribute);
    EXPECT_EQ(FindTypeByClassID(20)->attributeCount, 1u);

    RestartRegistry();
    RegisterAllClasses();
    ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    EXPECT_EQ(FindTypeByClassID(20)->attributes, &kAttribute);
    s_CameraHookCalls.clear();
    GetTypeRegistry()->InitializeAllClasses();
    GetTypeRegistry()->PostInitializeAllClasses();
    GetTypeRegistry()->CleanupAllClasses();
    EXPECT_EQ(s_CameraHookCalls, (std::vector<std::string>{"initialize", "post-initialize", "cleanup"}));

    for (ClassID classID : {12345, 98 /* has its own body */})
    {
        LogCapture capture;
        EXPECT_FALSE(AttachCoreClassHooks(classID, &RecordCameraInitialize, nullptr, nullptr)) << classID;
        EXPECT_FALSE(AttachCoreClassAttributes(classID, &kAttribute, 1)) << classID;
        EXPECT_EQ(ErrorCount(capture), 2) << classID;
    }
    ASSERT_TRUE(AttachCoreClassHooks(20, nullptr, nullptr, nullptr));
    ASSERT_TRUE(AttachCoreClassAttributes(20, nullptr, 0));
}

CallbackRegistry* s_StepRegistry = nullptr;
int s_StepCalls = 0;
bool s_CoreWasRegistered = false;

void RecordModuleStep(CallbackRegistry& registry)
{
    s_StepRegistry = &registry;
    ++s_StepCalls;
    s_CoreWasRegistered = FindTypeByClassID(4) != nullptr && FindTypeByClassID(148) != nullptr;
}

TEST_F(EngineClassRegistrationTest, TheModuleStepRunsAfterTheCoreClassesWithTheProcessRegistry)
{
    RestartRegistry();
    s_StepRegistry = nullptr;
    s_StepCalls = 0;
    s_CoreWasRegistered = false;
    SetModuleInitializationStep(&RecordModuleStep);
    RegisterAllClasses();
    EXPECT_EQ(s_StepCalls, 1);
    EXPECT_EQ(s_StepRegistry, &GetCallbackRegistry());
    EXPECT_TRUE(s_CoreWasRegistered);

    SetModuleInitializationStep(nullptr);
    RestartRegistry();
    RegisterAllClasses();
    EXPECT_EQ(s_StepCalls, 1);
}

TEST_F(EngineClassRegistrationTest, AStubIsKnownByClassIDOnly)
{
    RestartRegistry();
    ASSERT_TRUE(RegisterCoreClassStub(20));
    const TypeInfo* camera = FindTypeByClassID(20);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, GetCoreClassType(20));
    EXPECT_STREQ(camera->name, "Camera");
    EXPECT_TRUE(camera->isStripped);
    EXPECT_EQ(camera->factory, nullptr);
    EXPECT_EQ(FindTypeByName("Camera", 0), nullptr);
    ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    EXPECT_EQ(camera->typeIndex, kUndefinedTypeIndex);
    EXPECT_FALSE(RegisterCoreClassStub(12345));
}
} // namespace
