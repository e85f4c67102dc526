#include "Runtime/Assets/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct BuiltinRow
{
    std::int64_t localIdentifier;
    const char* name;
    ClassID classID;
};

constexpr ClassID kMaterial = 21;
constexpr ClassID kTexture2D = 28;
constexpr ClassID kMesh = 43;
constexpr ClassID kShader = 48;
constexpr ClassID kMonoBehaviour = 114;
constexpr ClassID kMonoScript = 115;
constexpr ClassID kFont = 128;
constexpr ClassID kSprite = 213;

// Registered in this order; the lookup sorts them afterwards.
constexpr BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", kShader},
    {68, "Internal-Clear.shader", kShader},
    {69, "Internal-Colored.shader", kShader},
    {10001, "Soft.psd", kTexture2D},
    {10100, "Arial.ttf", kMaterial},
    {10101, "Font.shader", kShader},
    {10102, "Arial.ttf", kFont},
    {10103, "Arial.ttf", kTexture2D},
    {10202, "Cube.fbx", kMesh},
    {10206, "New-Cylinder.fbx", kMesh},
    {10207, "New-Sphere.fbx", kMesh},
    {10208, "New-Capsule.fbx", kMesh},
    {10209, "New-Plane.fbx", kMesh},
    {10210, "Quad.fbx", kMesh},
    {10211, "icosphere.fbx", kMesh},
    {10212, "icosahedron.fbx", kMesh},
    {10213, "pyramid.fbx", kMesh},
    {10200, "Sphere.fbx", kMesh},
    {10203, "Cylinder.fbx", kMesh},
    {10204, "Plane.fbx", kMesh},
    {10205, "Capsule.fbx", kMesh},
    {10401, "EscToExit_back.png", kTexture2D},
    {10402, "EscToExit_text.png", kTexture2D},
    {10411, "WarningSign.psd", kTexture2D},
    {10403, "MoxelSplash-cube.png", kTexture2D},
    {10404, "MoxelSplash-cube.png", kSprite},
    {11000, "GameSkin/GameSkin.guiskin", kMonoBehaviour},
    {11001, "GameSkin/box.png", kTexture2D},
    {11002, "GameSkin/button active.png", kTexture2D},
    {11003, "GameSkin/button hover.png", kTexture2D},
    {11004, "GameSkin/button on hover.png", kTexture2D},
    {11005, "GameSkin/button on.png", kTexture2D},
    {11006, "GameSkin/button.png", kTexture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2D},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2D},
    {11009, "GameSkin/horizontalslider.png", kTexture2D},
    {11010, "GameSkin/slider thumb active.png", kTexture2D},
    {11011, "GameSkin/slider thumb.png", kTexture2D},
    {11012, "GameSkin/slidert humb hover.png", kTexture2D},
    {11013, "GameSkin/toggle active.png", kTexture2D},
    {11014, "GameSkin/toggle hover.png", kTexture2D},
    {11015, "GameSkin/toggle on hover.png", kTexture2D},
    {11016, "GameSkin/toggle on.png", kTexture2D},
    {11017, "GameSkin/toggle on active.png", kTexture2D},
    {11018, "GameSkin/toggle.png", kTexture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2D},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2D},
    {11021, "GameSkin/verticalslider.png", kTexture2D},
    {11022, "GameSkin/window on.png", kTexture2D},
    {11023, "GameSkin/window.png", kTexture2D},
    {11024, "GameSkin/textfield.png", kTexture2D},
    {11025, "GameSkin/textfield on.png", kTexture2D},
    {11026, "GameSkin/textfield hover.png", kTexture2D},
    {11997, "StyleSheet", kMonoScript},
    {11998, "DeveloperConsole", kMonoScript},
    {12001, "GUISkin", kMonoScript},
    {15000, "VR/MoxelSplash-HolographicTrackingLoss.png", kTexture2D},
};

BuiltinResourceManager* s_Manager = nullptr;
bool s_Initialized = false;

// Untyped entries sort before every typed entry of the same name.
std::int64_t TypeRank(const TypeInfo* type)
{
    return type == nullptr ? INT64_MIN : static_cast<std::int64_t>(type->classID);
}

bool EntryLess(const BuiltinResource& entry, const char* name, std::int64_t rank)
{
    const int order = std::strcmp(entry.name, name);
    if (order != 0)
        return order < 0;
    return TypeRank(entry.type) < rank;
}

// The class record of a row: the registered class, or the placeholder of its ClassID when this
// build has none, so the entry keeps its ClassID and never turns untyped.
const TypeInfo* RowType(ClassID classID)
{
    const TypeInfo* type = FindTypeByClassID(classID);
    return type != nullptr ? type : GetUnregisteredTypeForClassID(classID);
}

Object* FindLiveObject(InstanceID id)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return nullptr;
    const InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() ? found->value : nullptr;
}
} // namespace

BuiltinResourceManager::BuiltinResourceManager()
    : m_Resources(kMemResource), m_ResourcePath(kMemString), m_Ready(false)
{
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourcePath = kBuiltinResourcesPath;
    m_Ready = true;
    m_Resources.reserve(m_Resources.size() + sizeof(kBuiltinRows) / sizeof(kBuiltinRows[0]));
    for (const BuiltinRow& row : kBuiltinRows)
        RegisterResource(row.localIdentifier, row.name, RowType(row.classID));
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const BuiltinResource& a, const BuiltinResource& b)
              { return EntryLess(a, b.name, TypeRank(b.type)); });
}

InstanceID BuiltinResourceManager::RegisterResource(std::int64_t localIdentifier, const char* name,
                                                    const TypeInfo* type, std::int32_t flags)
{
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    if (persistent == nullptr)
    {
        ErrorString(FormatString("The built-in resource %s cannot be registered without the persistent "
                                 "object manager.",
                                 name)
                        .c_str());
        return 0;
    }
    const InstanceID id = persistent->PathAndLocalIDToInstanceID(m_ResourcePath, localIdentifier);
    m_Resources.push_back(BuiltinResource{name, type, localIdentifier, id, flags});
    return id;
}

InstanceID BuiltinResourceManager::RegisterScript(std::int64_t localIdentifier, const char* name)
{
    return RegisterResource(localIdentifier, name, RowType(kMonoScript), 0);
}

InstanceID BuiltinResourceManager::RegisterShader(std::int64_t localIdentifier, const char* name,
                                                  const char* text, std::int32_t flags)
{
    (void)text;
    return RegisterResource(localIdentifier, name, RowType(kShader), flags);
}

InstanceID BuiltinResourceManager::GetResourceInstanceID(const TypeInfo* type, const core::string& name) const
{
    const core::string key(name.data(), name.size(), kMemTempAlloc);
    const std::int64_t rank = TypeRank(type);
    const BuiltinResource* found =
        std::lower_bound(m_Resources.begin(), m_Resources.end(), key,
                         [rank](const BuiltinResource& entry, const core::string& k)
                         { return EntryLess(entry, k.c_str(), rank); });
    if (found == m_Resources.end() || std::strlen(found->name) != name.size() ||
        std::memcmp(found->name, name.data(), name.size()) != 0)
        return 0;
    if (found->type == nullptr || (type != nullptr && found->type->classID == type->classID))
        return found->instanceID;
    return 0;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const BuiltinResource& entry : m_Resources)
    {
        if (Object* object = FindLiveObject(entry.instanceID))
            DeleteObject(object);
    }
    m_Resources.clear();
}

void CreateBuiltinResourceManager()
{
    if (s_Manager != nullptr)
        return;
    s_Initialized = false;
    s_Manager = MOXEL_NEW(BuiltinResourceManager, kMemResource);
}

void DestroyBuiltinResourceManager()
{
    s_Initialized = false;
    MOXEL_DELETE(s_Manager, kMemResource);
    s_Manager = nullptr;
}

BuiltinResourceManager* GetBuiltinResourceManager()
{
    return s_Manager;
}

bool IsBuiltinResourceManagerInitialized()
{
    return s_Initialized;
}

void InitializeBuiltinResources()
{
    if (s_Manager == nullptr)
    {
        ErrorString("The built-in resources cannot be initialized before their manager exists.");
        return;
    }
    s_Manager->InitializeResources();
    s_Initialized = true;
}

Object* GetBuiltinResource(const TypeInfo* type, const core::string& name)
{
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    const bool ready = manager != nullptr && manager->IsReady();
    if (!ready && !(name.size() == 8 && std::memcmp(name.data(), "Soft.psd", 8) == 0))
        return nullptr;
    const InstanceID id = manager != nullptr ? manager->GetResourceInstanceID(type, name) : 0;
    if (id != 0)
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr)
            object = LoadPersistentObject(id);
        if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
            return object;
    }
    ErrorString(
        FormatString("The resource %s could not be loaded from the resource file!", name.c_str()).c_str());
    return nullptr;
}
