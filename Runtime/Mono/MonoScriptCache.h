#pragma once
// MonoScriptCache: the shared, counted record of one managed script class: the class, its script
// type, the execution order in force and the table of its callback and message methods
// (ScriptMethodTable.h). Every script asset and script object of a class holds one reference to
// the same cache; the MonoManager's registry holds one more, and drops it when the last holder
// lets go, so the next request for the class builds a new cache. Finding, creating, retaining,
// releasing and unregistering all happen under the registry lock (GetScriptCacheRegistryLock),
// since caches are taken on the loading thread as well as on the main thread; a cache is classified
// and its table built once, on the thread that creates it.

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptingMethods.h"

class MonoScript;
// The layout of a script class's serialized fields, built and owned by script serialization.
struct ScriptingSerializationLayout;

struct MonoScriptCache
{
    // The class asked for (null stands for a missing class) with the order asked for; count 1.
    MonoScriptCache(ScriptingClassPtr klass, int executionOrder);
    // Releases the serialization layout when one was published.
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    // Holders take exactly one reference each and give it back with Release. Retain also enters
    // the cache into the MonoManager's registry when its class has none there yet.
    void Retain();
    // Frees the cache when the last reference goes; when only the registry's is left, the registry
    // lets go of it too.
    void Release();

    std::atomic<std::int32_t> referenceCount;
    ScriptingClassPtr klass;
    // Fixed callback slots, then one entry per registered message (ScriptMethodTable.h).
    dynamic_array<ScriptingMethodHandle> methods;
    // A MonoScriptType.
    std::int32_t scriptType;
    std::uint64_t registryKey;
    // Set by the animation module when the cache is created.
    bool isStateMachineBehaviour;
    bool isSharedBetweenAnimators;
    std::int32_t executionOrder;
    // Null until script serialization first needs the class's layout; it publishes the layout it
    // built with a compare-and-swap, so of two threads building at once one keeps its copy.
    std::atomic<ScriptingSerializationLayout*> serializationLayout;
};

// Script serialization's release of a layout, installed when it starts; a cache freed with a
// layout gives it back through this.
typedef void ScriptingSerializationLayoutRelease(ScriptingSerializationLayout* layout);
void SetScriptingSerializationLayoutRelease(ScriptingSerializationLayoutRelease* release);

// The cache of the class with one reference taken for the caller, who gives it back with
// Release; never null (a null class has its cache too, of type kScriptTypeMissing). An existing
// cache takes a non-zero execution order as its new one. A new cache is classified (null class,
// abstract, generic, derived from the engine's MonoBehaviour or ScriptableObject, or neither); a
// MonoBehaviour or ScriptableObject class also gets its method table (script errors reported for
// script, which may be null), its RPC methods registered, a zero execution order replaced by the
// class's default, and the cache-created callbacks run.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder);

// 0, 1 and 2.
bool IsValidScriptType(int scriptType);
// The classification a new cache of the class gets.
int ClassifyScriptClass(ScriptingClassPtr klass);
// The warning for an invalid script type, naming the class ("Unknown" for an empty name); empty
// for the valid types and unknown values.
core::string GetScriptTypeWarning(int scriptType, const core::string& className);

// The legacy networking module's registration of a script's RPC method names; null until it
// installs one.
typedef void ScriptRPCRegistrationCallback(const char* methodName);
void SetScriptRPCRegistrationCallback(ScriptRPCRegistrationCallback* callback);
// Hands every instance method carrying the engine's RPC attribute, of the cache's class and its
// bases up to the engine's Object, to the callback, the class's own first.
void RegisterScriptRPCMethods(const MonoScriptCache& cache);
