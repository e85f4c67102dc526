#include "Runtime/Mono/ScriptingManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr const char* kEngineAssembly = "MoxelEngine.dll";
constexpr ClassID kIntClassID = 100000;
constexpr ClassID kBoolClassID = 100001;
constexpr ClassID kFloatClassID = 100002;
constexpr ClassID kCollisionClassID = 100004;
constexpr ClassID kCollision2DClassID = 100007;

// Where the engine's managed classes live, searched in this order.
const char* const kEngineNamespaces[] = {
    "MoxelEngine",           "MoxelEngine.Audio", "MoxelEngine.Playables", "MoxelEngine.Playables.Audio",
    "MoxelEngine.U2D",       "MoxelEngine.AI",    "MoxelEngine.Profiling", "MoxelEngine.VR",
    "MoxelEngine.Rendering", "MoxelEngine.Video",
};

bool ClassAddressLess(const ScriptingManager::ClassTypePair& a, const ScriptingManager::ClassTypePair& b)
{
    return reinterpret_cast<std::uintptr_t>(a.klass) < reinterpret_cast<std::uintptr_t>(b.klass);
}

// The engine class of the name when it derives from the engine's Object, else null.
ScriptingClassPtr EngineObjectClassByName(const char* name, ScriptingClassPtr objectClass)
{
    ScriptingClassPtr klass = FindEngineClassByName(name);
    return klass != nullptr && objectClass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass) ? klass
                                                                                                        : nullptr;
}

// Slot 5 only ever holds the MonoManager, a ScriptingManager.
ScriptingManager* GetScriptingManager()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(kMonoManagerIndex));
}

const CorlibScriptingClasses* CorlibTable()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? &manager->GetCorlibScriptingClasses() : nullptr;
}
} // namespace

Mutex& GetScriptCacheRegistryLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

ScriptingManager::ScriptingManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_Scripts(kMemScriptManager), m_ClassForType(kMemScriptManager),
      m_ClassTypePairs(kMemScriptManager)
{
}

ScriptingManager::~ScriptingManager()
{
    // The registry's references go with it; a cache still held lives on until its last holder lets
    // go of it.
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    for (auto& entry : m_ScriptCaches)
    {
        if (entry.second != nullptr && entry.second->referenceCount.fetch_sub(1) == 1)
            MOXEL_DELETE(entry.second, kMemScriptManager);
    }
    m_ScriptCaches.clear();
}

void ScriptingManager::ClearClassTypeMaps()
{
    m_ClassForType.clear();
    m_ClassTypePairs.clear();
}

void ScriptingManager::RebuildClassTypeMaps()
{
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    FindAllDerivedClasses(TypeOf<Object>(), types, 0);

    m_ClassForType.clear();
    m_ClassForType.resize(GetRuntimeTypes().count, nullptr);
    m_ClassTypePairs.clear();

    ScriptingClassPtr objectClass = FindScriptingClassInAssembly(kEngineAssembly, "MoxelEngine", "Object");
    for (const TypeInfo* type : types)
    {
        ScriptingClassPtr own = EngineObjectClassByName(type->name, objectClass);
        ScriptingClassPtr klass = own;
        if (klass == nullptr && type != TypeOf<Object>())
            klass = FindEngineClassForNativeType(type->base, objectClass);
        // A type without a managed class of its own takes that of its nearest base that has one.
        if (type->typeIndex < m_ClassForType.size())
            m_ClassForType[type->typeIndex] = klass;
        if (own != nullptr)
        {
            AddClassTypePair(type, own);
            ScriptingClassSetUserData(own, const_cast<TypeInfo*>(type));
        }
    }

    // So that message methods taking these parameter types can be matched to the native types
    // their messages carry.
    AddClassTypePair(GetNonObjectType(kCollisionClassID), FindEngineClassByName("Collision"));
    AddClassTypePair(GetNonObjectType(kCollision2DClassID), FindEngineClassByName("Collision2D"));
    AddClassTypePair(GetNonObjectType(kBoolClassID), m_CorlibClasses.boolean);
    AddClassTypePair(GetNonObjectType(kIntClassID), m_CorlibClasses.int32);
    AddClassTypePair(GetNonObjectType(kFloatClassID), m_CorlibClasses.single);

    // The first pair of each class stays: the type with the lowest index for the engine classes.
    std::stable_sort(m_ClassTypePairs.begin(), m_ClassTypePairs.end(), &ClassAddressLess);
    ClassTypePair* last = std::unique(m_ClassTypePairs.begin(), m_ClassTypePairs.end(),
                                      [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass == b.klass; });
    m_ClassTypePairs.resize(static_cast<std::size_t>(last - m_ClassTypePairs.begin()));
}

void ScriptingManager::AddClassTypePair(const TypeInfo* type, ScriptingClassPtr klass)
{
    if (klass != nullptr)
        m_ClassTypePairs.push_back(ClassTypePair{klass, type});
}

const TypeInfo* ScriptingManager::LookupNativeType(ScriptingClassPtr klass) const
{
    const ClassTypePair wanted{klass, nullptr};
    const ClassTypePair* found =
        std::lower_bound(m_ClassTypePairs.begin(), m_ClassTypePairs.end(), wanted, &ClassAddressLess);
    return found != m_ClassTypePairs.end() && found->klass == klass ? found->type : nullptr;
}

MonoScriptCache* ScriptingManager::FindScriptCache(std::int64_t key) const
{
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    const auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    MonoScriptCache*& entry = m_ScriptCaches[static_cast<std::int64_t>(cache->registryKey)];
    if (entry == nullptr)
        entry = cache;
}

void ScriptingManager::UnregisterScriptCache(std::int64_t key)
{
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    const auto found = m_ScriptCaches.find(key);
    if (found == m_ScriptCaches.end())
        return;
    MonoScriptCache* cache = found->second;
    if (cache != nullptr && cache->referenceCount.load() >= 2)
        return;
    m_ScriptCaches.erase(found);
    // The registry's own reference.
    if (cache != nullptr)
        cache->Release();
}

void ScriptingManager::GetAllScriptCaches(dynamic_array<MonoScriptCache*>& out) const
{
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    for (const auto& entry : m_ScriptCaches)
        out.push_back(entry.second);
}

ScriptingObjectPtr ScriptingManager::InstantiateClass(ScriptingClassPtr klass) const
{
    return klass != nullptr ? NewScriptingObject(klass) : nullptr;
}

ScriptingClassPtr FindEngineClassByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const char* nameSpace : kEngineNamespaces)
    {
        if (ScriptingClassPtr klass = FindScriptingClassInAssembly(kEngineAssembly, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr FindEngineClassForNativeType(const TypeInfo* type, ScriptingClassPtr requiredBase)
{
    for (const TypeInfo* current = type; current != nullptr; current = current->base)
    {
        ScriptingClassPtr klass = FindEngineClassByName(current->name);
        if (klass != nullptr && requiredBase != nullptr && ScriptingClassIsSubclassOf(klass, requiredBase))
            return klass;
        if (current == TypeOf<Object>())
            break;
    }
    return nullptr;
}

const TypeInfo* GetDoubleTypeRecord()
{
    static const TypeInfo s_Double;
    return &s_Double;
}

ScriptingClassPtr NativeTypeToScriptingClass(const TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->IsDerivedFrom(TypeOf<Object>()))
    {
        ScriptingManager* manager = GetScriptingManager();
        return manager != nullptr ? manager->GetClassForTypeIndex(type->typeIndex) : nullptr;
    }
    const CorlibScriptingClasses* corlib = CorlibTable();
    if (corlib == nullptr)
        return nullptr;
    if (type == GetNonObjectType(kIntClassID))
        return corlib->int32;
    if (type == GetNonObjectType(kBoolClassID))
        return corlib->boolean;
    if (type == GetNonObjectType(kFloatClassID))
        return corlib->single;
    if (type == GetDoubleTypeRecord())
        return corlib->systemDouble;
    return nullptr;
}

ScriptingObjectPtr NativeTypeToSystemType(const TypeInfo* type)
{
    return ScriptingClassToSystemType(NativeTypeToScriptingClass(type));
}

const TypeInfo* ScriptingClassToNativeType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    ScriptingManager* manager = GetScriptingManager();
    if (common != nullptr && common->object != nullptr && manager != nullptr &&
        (klass == common->object || ScriptingClassIsSubclassOfNoInterfaces(klass, common->object)))
        return manager->LookupNativeType(klass);
    const CorlibScriptingClasses* corlib = CorlibTable();
    if (corlib == nullptr)
        return nullptr;
    if (klass == corlib->int32)
        return GetNonObjectType(kIntClassID);
    if (klass == corlib->boolean)
        return GetNonObjectType(kBoolClassID);
    if (klass == corlib->single)
        return GetNonObjectType(kFloatClassID);
    if (klass == corlib->systemDouble)
        return GetDoubleTypeRecord();
    return nullptr;
}

const TypeInfo* SystemTypeToNativeType(ScriptingObjectPtr systemType)
{
    return systemType != nullptr ? ScriptingClassToNativeType(ScriptingClassFromSystemType(systemType)) : nullptr;
}

const TypeInfo* GetNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    if (common == nullptr || common->object == nullptr)
        return nullptr;
    const TypeInfo* monoBehaviour = FindTypeByName("MonoBehaviour");
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (!ScriptingClassIsSubclassOf(current, common->object))
            return nullptr;
        const char* name = ScriptingClassGetName(current);
        const char* nameSpace = ScriptingClassGetNamespace(current);
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(nameSpace, "MoxelEngine") == 0)
            name = "MonoBehaviour";
        const TypeInfo* type = FindTypeByName(name);
        const bool isScriptClass =
            (common->monoBehaviour != nullptr && ScriptingClassIsSubclassOf(current, common->monoBehaviour)) ||
            (common->scriptableObject != nullptr && ScriptingClassIsSubclassOf(current, common->scriptableObject));
        if (type != nullptr && monoBehaviour != nullptr && type->IsDerivedFrom(monoBehaviour) == isScriptClass)
            return type;
    }
    return nullptr;
}

bool IsCorlibDictionaryClass(ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptingClassGetImage(klass) == GetCorlibImage() &&
           std::strcmp(ScriptingClassGetName(klass), "Dictionary`2") == 0;
}

void MakeScriptAssemblyFileName(core::string& out, const char* language, const char* suffix)
{
    out.assign("Assembly-");
    out.append(language);
    out.append(suffix);
    out.append(".dll");
}

core::string GetMainScriptAssemblyFileName()
{
    core::string name;
    MakeScriptAssemblyFileName(name, "CSharp", "");
    return name;
}

core::string GetFirstpassScriptAssemblyFileName()
{
    core::string name;
    MakeScriptAssemblyFileName(name, "CSharp", "-firstpass");
    return name;
}
