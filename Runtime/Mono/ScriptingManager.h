#pragma once
// ScriptingManager: the engine part of the MonoManager (MonoManager.h), the global manager of
// manager slot 5. It holds the script list, the core-library table of the current domain, and the
// two maps between native engine classes and the engine assembly's managed classes: per native
// type the nearest managed class (indexed by run-time type index), and the sorted pairs that give
// the native type of a managed class. Both maps are rebuilt, never patched, after each load of the
// engine assembly. It also holds the registry of shared script caches, one per managed class,
// keyed by the bitwise complement of the class pointer; the registry is guarded by one lock
// (GetScriptCacheRegistryLock) because caches are retained and released on the loading thread as
// well as on the main thread. Everything else runs on the main thread.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"

class MonoScript;
struct MonoScriptCache;
class Mutex;

typedef dynamic_array<PPtr<MonoScript>> ScriptList;

class ScriptingManager : public GlobalGameManager
{
public:
    // The MonoManager's constructor stores the manager in slot 5 once it knows its class.
    explicit ScriptingManager(MemLabelIdentifier label);
    ~ScriptingManager() override;

    // Every script of the game, sorted ascending by instance ID without duplicates.
    ScriptList& GetScripts() { return m_Scripts; }
    const ScriptList& GetScripts() const { return m_Scripts; }
    CorlibScriptingClasses& GetCorlibScriptingClasses() { return m_CorlibClasses; }
    const CorlibScriptingClasses& GetCorlibScriptingClasses() const { return m_CorlibClasses; }

    // Rebuilds both maps from the registered classes and the engine assembly now loaded.
    void RebuildClassTypeMaps();
    // Empties the per-type table (every type then has no class) and the pairs.
    void ClearClassTypeMaps();
    // Appends {klass, type} unless klass is null; the pairs are sorted only by the rebuild.
    void AddClassTypePair(const TypeInfo* type, ScriptingClassPtr klass);
    // The native type the pairs give the class; null when it has none.
    const TypeInfo* LookupNativeType(ScriptingClassPtr klass) const;
    // The per-type table's class for a run-time type index; null outside the table.
    ScriptingClassPtr GetClassForTypeIndex(std::uint32_t typeIndex) const
    {
        return typeIndex < m_ClassForType.size() ? m_ClassForType[typeIndex] : nullptr;
    }

    // The script-cache registry. Each takes the registry lock.
    MonoScriptCache* FindScriptCache(std::int64_t key) const;
    // Keeps the first cache registered under a key: registers cache only when the key has none.
    void RegisterScriptCache(MonoScriptCache* cache);
    // Erases the key's entry and drops the registry's reference when no holder but the registry
    // is left (a count below 2); with more holders nothing changes.
    void UnregisterScriptCache(std::int64_t key);
    // Appends every registered cache in key order.
    void GetAllScriptCaches(dynamic_array<MonoScriptCache*>& out) const;

    // A new object of the class without a constructor; null for a null class.
    ScriptingObjectPtr InstantiateClass(ScriptingClassPtr klass) const;

    struct ClassTypePair
    {
        ScriptingClassPtr klass;
        const TypeInfo* type;
    };
    const dynamic_array<ClassTypePair>& GetClassTypePairs() const { return m_ClassTypePairs; }

protected:
    ScriptList m_Scripts;
    CorlibScriptingClasses m_CorlibClasses;

private:
    using ScriptCacheMap = std::map<std::int64_t, MonoScriptCache*, std::less<std::int64_t>,
                                    stl_allocator<std::pair<const std::int64_t, MonoScriptCache*>, kMemScriptManager>>;

    dynamic_array<ScriptingClassPtr> m_ClassForType;
    ScriptCacheMap m_ScriptCaches;
    dynamic_array<ClassTypePair> m_ClassTypePairs;
};

// The lock around finding, creating, retaining, releasing and unregistering script caches.
Mutex& GetScriptCacheRegistryLock();

// The registry key of a class's cache: the bitwise complement of the class pointer.
inline std::int64_t ScriptCacheKeyOfClass(ScriptingClassPtr klass)
{
    return static_cast<std::int64_t>(~reinterpret_cast<std::uintptr_t>(klass));
}

// The engine assembly's class of that name in the first of the engine namespaces ("MoxelEngine",
// "MoxelEngine.Audio", ..., "MoxelEngine.Video") that has one.
ScriptingClassPtr FindEngineClassByName(const char* name);
// The managed class of the type's name, else of its nearest base's, that derives from
// requiredBase; null when none does before Object's type.
ScriptingClassPtr FindEngineClassForNativeType(const TypeInfo* type, ScriptingClassPtr requiredBase);

// Native types to managed classes and back: types derived from Object through the MonoManager's
// maps, and the four primitive records "int", "bool", "float" and the double record to
// System.Int32, System.Boolean, System.Single and System.Double. Null for null and for anything
// else.
ScriptingClassPtr NativeTypeToScriptingClass(const TypeInfo* type);
ScriptingObjectPtr NativeTypeToSystemType(const TypeInfo* type);
const TypeInfo* ScriptingClassToNativeType(ScriptingClassPtr klass);
const TypeInfo* SystemTypeToNativeType(ScriptingObjectPtr systemType);
// The record standing for System.Double: no class registers it and it has no name.
const TypeInfo* GetDoubleTypeRecord();

// The native class behind a managed engine class: the registered type of the class's name (the
// managed ScriptableObject counting as MonoBehaviour), where a script class (derived from the
// managed MonoBehaviour or ScriptableObject) must map to MonoBehaviour or a class derived from it
// and any other class to a class that is not; else the same for its parent. Null for classes not
// derived from the engine's managed Object.
const TypeInfo* GetNativeTypeForScriptingClass(ScriptingClassPtr klass);

// Whether the class is the core library's System.Collections.Generic.Dictionary`2.
bool IsCorlibDictionaryClass(ScriptingClassPtr klass);

// "Assembly-" + language + suffix + ".dll"; the main and first-pass script assemblies.
void MakeScriptAssemblyFileName(core::string& out, const char* language, const char* suffix);
core::string GetMainScriptAssemblyFileName();
core::string GetFirstpassScriptAssemblyFileName();
