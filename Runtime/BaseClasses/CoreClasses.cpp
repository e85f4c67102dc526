#include "Runtime/BaseClasses/CoreClasses.h"

#include <array>
#include <cstddef>
#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct CoreClass
{
    const char* name;
    ClassID classID;
    ClassID baseClassID; // 0 is Object
    const char* namespaceName;
    bool isAbstract;
    bool isSealed;
    // Set for classes whose body is in this build: they register themselves.
    void (*registerBody)();
    const TypeInfo* (*bodyType)();
};

template <class T>
constexpr CoreClass WithBody(const char* name, ClassID classID, ClassID baseClassID, bool isAbstract,
                             const char* namespaceName = "")
{
    return {name, classID, baseClassID, namespaceName, isAbstract, false, &T::RegisterClass, &TypeOf<T>};
}

constexpr CoreClass Bodiless(const char* name, ClassID classID, ClassID baseClassID, bool isAbstract = false,
                             bool isSealed = false, const char* namespaceName = "")
{
    return {name, classID, baseClassID, namespaceName, isAbstract, isSealed, nullptr, nullptr};
}

constexpr bool kAbstract = true;
constexpr bool kConcrete = false;
constexpr bool kSealed = true;

// Base class IDs used below.
constexpr ClassID kObject = 0;
constexpr ClassID kComponent = 2;
constexpr ClassID kLevelGameManager = 3;
constexpr ClassID kTransform = 4;
constexpr ClassID kGlobalGameManager = 6;
constexpr ClassID kBehaviour = 8;
constexpr ClassID kGameManager = 9;
constexpr ClassID kEditorExtension = 18;
constexpr ClassID kMaterial = 21;
constexpr ClassID kRenderer = 25;
constexpr ClassID kTexture = 27;
constexpr ClassID kTexture2D = 28;
constexpr ClassID kTextAsset = 49;
constexpr ClassID kRenderTexture = 84;
constexpr ClassID kNamedObject = 130;
constexpr ClassID kGUIElement = 133;

// In registration order. A class may come before its base: records only point at their base's
// record, and numbering happens once every class is registered.
constexpr CoreClass kCoreClasses[] = {
    Bodiless("AssetBundle", 142, kNamedObject),
    Bodiless("AssetBundleManifest", 290, kNamedObject),
    WithBody<Behaviour>("Behaviour", 8, kComponent, kAbstract),
    Bodiless("BillboardAsset", 226, kNamedObject, kConcrete, kSealed),
    Bodiless("BillboardRenderer", 227, kRenderer, kConcrete, kSealed),
    Bodiless("BuildSettings", 141, kGlobalGameManager),
    Bodiless("Camera", 20, kBehaviour, kConcrete, kSealed),
    Bodiless("ComputeShader", 72, kNamedObject),
    Bodiless("Cubemap", 89, kTexture2D),
    Bodiless("CustomRenderTexture", 86, kRenderTexture),
    Bodiless("CubemapArray", 188, kTexture),
    Bodiless("CGProgram", 109, kTextAsset),
    WithBody<DelayedCallManager>("DelayedCallManager", 98, kGlobalGameManager, kConcrete),
    WithBody<EditorExtension>("EditorExtension", 18, kObject, kAbstract),
    Bodiless("Flare", 121, kNamedObject),
    Bodiless("FlareLayer", 124, kBehaviour),
    WithBody<GameObject>("GameObject", 1, kEditorExtension, kConcrete),
    WithBody<GameManager>("GameManager", 9, kObject, kAbstract),
    WithBody<GlobalGameManager>("GlobalGameManager", 6, kGameManager, kAbstract),
    Bodiless("GraphicsSettings", 30, kGlobalGameManager),
    Bodiless("GUIElement", 133, kBehaviour, kAbstract),
    Bodiless("GUILayer", 92, kBehaviour),
    Bodiless("GUITexture", 131, kGUIElement),
    Bodiless("Halo", 122, kBehaviour),
    Bodiless("HaloLayer", 125, kBehaviour),
    Bodiless("InputManager", 13, kGlobalGameManager),
    Bodiless("LensFlare", 123, kBehaviour),
    WithBody<LevelGameManager>("LevelGameManager", 3, kGameManager, kAbstract),
    Bodiless("Light", 108, kBehaviour, kConcrete, kSealed),
    Bodiless("LightProbeGroup", 220, kBehaviour),
    Bodiless("LightProbeProxyVolume", 259, kBehaviour, kConcrete, kSealed),
    Bodiless("LightProbes", 258, kNamedObject),
    Bodiless("LightmapSettings", 157, kLevelGameManager),
    Bodiless("LineRenderer", 120, kRenderer),
    Bodiless("LODGroup", 205, kComponent),
    Bodiless("Material", 21, kNamedObject),
    Bodiless("Mesh", 43, kNamedObject),
    Bodiless("MeshFilter", 33, kComponent),
    Bodiless("MeshRenderer", 23, kRenderer, kConcrete, kSealed),
    WithBody<NamedObject>("NamedObject", 130, kEditorExtension, kAbstract),
    Bodiless("OcclusionArea", 192, kComponent),
    Bodiless("OcclusionCullingData", 363, kNamedObject),
    Bodiless("OcclusionPortal", 41, kComponent),
    Bodiless("PlayerSettings", 129, kGlobalGameManager),
    Bodiless("PreloadData", 150, kNamedObject),
    Bodiless("ProceduralMaterial", 185, kMaterial),
    Bodiless("ProceduralTexture", 186, kTexture),
    Bodiless("Projector", 119, kBehaviour),
    Bodiless("ReflectionProbe", 215, kBehaviour, kConcrete, kSealed),
    Bodiless("Renderer", 25, kComponent, kAbstract),
    Bodiless("RenderSettings", 104, kLevelGameManager),
    Bodiless("RenderTexture", 84, kTexture),
    Bodiless("ResourceManager", 147, kGlobalGameManager),
    Bodiless("RuntimeInitializeOnLoadManager", 300, kGlobalGameManager),
    Bodiless("ScriptMapper", 94, kGlobalGameManager),
    Bodiless("Shader", 48, kNamedObject),
    Bodiless("ShaderVariantCollection", 200, kNamedObject),
    Bodiless("SkinnedMeshRenderer", 137, kRenderer),
    Bodiless("Skybox", 45, kBehaviour),
    Bodiless("SparseTexture", 171, kTexture),
    Bodiless("SpeedTreeWindAsset", 228, kNamedObject),
    Bodiless("SortingGroup", 210, kBehaviour, kConcrete, kSealed),
    Bodiless("SpriteRenderer", 212, kRenderer, kConcrete, kSealed),
    Bodiless("Sprite", 213, kNamedObject),
    Bodiless("SubstanceArchive", 184, kNamedObject),
    WithBody<TagManager>("TagManager", 78, kGlobalGameManager, kConcrete),
    Bodiless("TimeManager", 5, kGlobalGameManager),
    Bodiless("TextAsset", 49, kNamedObject),
    Bodiless("Texture", 27, kNamedObject, kAbstract),
    Bodiless("Texture2D", 28, kTexture),
    Bodiless("Texture2DArray", 187, kTexture),
    Bodiless("Texture3D", 117, kTexture),
    Bodiless("TrailRenderer", 96, kRenderer),
    Bodiless("Transform", 4, kComponent),
    Bodiless("QualitySettings", 47, kGlobalGameManager),
    Bodiless("WindZone", 182, kBehaviour),
    WithBody<Component>("Component", 2, kEditorExtension, kConcrete, "Moxel"),
    Bodiless("RectTransform", 224, kTransform, kConcrete, kSealed, "UI"),
    Bodiless("MonoBehaviour", 114, kBehaviour, kConcrete, kSealed),
    Bodiless("MonoManager", 116, kGlobalGameManager),
    Bodiless("MonoScript", 115, kTextAsset),
    Bodiless("LowerResBlitTexture", 1480428607, kTexture),
    Bodiless("SpriteAtlas", 687078895, kNamedObject),
    Bodiless("MasterServerInterface", 155, kGlobalGameManager),
    Bodiless("NetworkManager", 149, kGlobalGameManager),
    Bodiless("NetworkView", 148, kBehaviour),
};
constexpr std::size_t kCoreClassCount = sizeof(kCoreClasses) / sizeof(kCoreClasses[0]);
static_assert(kCoreClassCount == 86, "the engine has 86 core classes");

// The stable records of the classes without a body, and what their bodies attached.
TypeInfo s_BodilessTypes[kCoreClassCount];
ObjectFactoryFunction s_AttachedFactories[kCoreClassCount];
std::int32_t s_AttachedSizes[kCoreClassCount];
const TypeAttribute* s_AttachedAttributes[kCoreClassCount];
struct AttachedHooks
{
    ClassHookFunction* initialize;
    ClassHookFunction* postInitialize;
    ClassHookFunction* cleanup;
};
AttachedHooks s_AttachedHooks[kCoreClassCount];
std::uint64_t s_AttachedAttributeCounts[kCoreClassCount];

// Each class without a body gets a factory of its own, so the refusal can name the class.
template <std::size_t Index>
Object* RefuseBodilessClass(MemLabelIdentifier, ObjectCreationMode)
{
    const CoreClass& entry = kCoreClasses[Index];
    ErrorString(FormatString("Cannot produce an object of class '%s' (ClassID %d): the class has no "
                             "implementation in this build.",
                             entry.name, entry.classID)
                    .c_str());
    return nullptr;
}

template <std::size_t... Indices>
constexpr auto MakeRefusingFactories(std::index_sequence<Indices...>)
{
    return std::array<ObjectFactoryFunction, sizeof...(Indices)>{&RefuseBodilessClass<Indices>...};
}
constexpr std::array<ObjectFactoryFunction, kCoreClassCount> kRefusingFactories =
    MakeRefusingFactories(std::make_index_sequence<kCoreClassCount>());

int FindCoreClass(ClassID classID)
{
    for (std::size_t i = 0; i < kCoreClassCount; ++i)
    {
        if (kCoreClasses[i].classID == classID)
            return static_cast<int>(i);
    }
    return -1;
}

const TypeInfo* CoreClassTypeAt(std::size_t index)
{
    const CoreClass& entry = kCoreClasses[index];
    return entry.bodyType != nullptr ? entry.bodyType() : &s_BodilessTypes[index];
}

ObjectFactoryFunction BodilessFactory(std::size_t index)
{
    if (kCoreClasses[index].isAbstract)
        return &ProduceNoObject;
    return s_AttachedFactories[index] != nullptr ? s_AttachedFactories[index] : kRefusingFactories[index];
}

void RegisterBodilessClass(TypeRegistry& registry, std::size_t index)
{
    const CoreClass& entry = kCoreClasses[index];
    TypeRegistrationRecord record;
    record.base = entry.baseClassID == kObject ? TypeOf<Object>() : GetCoreClassType(entry.baseClassID);
    record.factory = BodilessFactory(index);
    record.name = entry.name;
    record.namespaceName = entry.namespaceName;
    record.classID = entry.classID;
    // No instance size is known until a body is attached.
    record.size = s_AttachedFactories[index] != nullptr ? s_AttachedSizes[index] : -1;
    record.isAbstract = entry.isAbstract;
    record.isSealed = entry.isSealed;
    record.attributes = s_AttachedAttributes[index];
    record.attributeCount = s_AttachedAttributeCounts[index];
    record.initializeHook = s_AttachedHooks[index].initialize;
    record.postInitializeHook = s_AttachedHooks[index].postInitialize;
    record.cleanupHook = s_AttachedHooks[index].cleanup;
    record.storage = &s_BodilessTypes[index];
    registry.RegisterClass(&record);
}
} // namespace

void RegisterCoreClasses()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
    {
        ErrorString("Classes cannot register before the type registry exists.");
        return;
    }
    for (std::size_t i = 0; i < kCoreClassCount; ++i)
    {
        if (kCoreClasses[i].registerBody != nullptr)
            kCoreClasses[i].registerBody();
        else
            RegisterBodilessClass(*registry, i);
    }
}

const TypeInfo* GetCoreClassType(ClassID classID)
{
    const int index = FindCoreClass(classID);
    return index < 0 ? nullptr : CoreClassTypeAt(static_cast<std::size_t>(index));
}

bool HasClassImplementation(const TypeInfo* type)
{
    if (type == nullptr || type->factory == nullptr)
        return false;
    const int index = FindCoreClass(type->classID);
    if (index >= 0 && type == &s_BodilessTypes[index])
        return s_AttachedFactories[index] != nullptr;
    return true;
}

bool AttachCoreClassFactory(ClassID classID, ObjectFactoryFunction factory, std::int32_t size)
{
    const int found = FindCoreClass(classID);
    if (found < 0 || kCoreClasses[found].registerBody != nullptr || kCoreClasses[found].isAbstract)
    {
        ErrorString(FormatString("Cannot attach a factory to ClassID %d: it names no concrete core class "
                                 "without a registration of its own.",
                                 classID)
                        .c_str());
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(found);
    s_AttachedFactories[index] = factory;
    s_AttachedSizes[index] = size;
    TypeInfo& storage = s_BodilessTypes[index];
    if (storage.classID == classID)
    {
        storage.factory = BodilessFactory(index);
        storage.size = factory != nullptr ? size : -1;
    }
    return true;
}

bool AttachCoreClassAttributes(ClassID classID, const TypeAttribute* attributes, std::uint64_t count)
{
    const int found = FindCoreClass(classID);
    if (found < 0 || kCoreClasses[found].registerBody != nullptr)
    {
        ErrorString(FormatString("Cannot attach class attributes to ClassID %d: it names no core class without "
                                 "a registration of its own.",
                                 classID)
                        .c_str());
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(found);
    s_AttachedAttributes[index] = attributes;
    s_AttachedAttributeCounts[index] = count;
    TypeInfo& storage = s_BodilessTypes[index];
    if (storage.classID == classID)
    {
        storage.attributes = attributes;
        storage.attributeCount = count;
    }
    return true;
}

bool AttachCoreClassHooks(ClassID classID, ClassHookFunction* initialize, ClassHookFunction* postInitialize,
                          ClassHookFunction* cleanup)
{
    const int found = FindCoreClass(classID);
    if (found < 0 || kCoreClasses[found].registerBody != nullptr)
    {
        ErrorString(FormatString("Cannot attach class hooks to ClassID %d: it names no core class without a "
                                 "registration of its own.",
                                 classID)
                        .c_str());
        return false;
    }
    s_AttachedHooks[found] = {initialize, postInitialize, cleanup};
    return true;
}

bool RegisterCoreClassStub(ClassID classID)
{
    TypeRegistry* registry = GetTypeRegistry();
    const int index = FindCoreClass(classID);
    if (registry == nullptr || index < 0)
        return false;
    const CoreClass& entry = kCoreClasses[index];
    // The records are never constant objects; the class getters only hand them out read-only.
    TypeInfo* storage = const_cast<TypeInfo*>(CoreClassTypeAt(static_cast<std::size_t>(index)));
    registry->RegisterTypeStub(entry.classID, storage, entry.name, entry.namespaceName);
    return true;
}
