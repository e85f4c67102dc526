#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodTable.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ScriptRPCRegistrationCallback* s_RPCRegistration = nullptr;
ScriptingSerializationLayoutRelease* s_LayoutRelease = nullptr;

void FreeCache(MonoScriptCache* cache)
{
    MOXEL_DELETE(cache, kMemScriptManager);
}
} // namespace

MonoScriptCache::MonoScriptCache(ScriptingClassPtr klass_, int executionOrder_)
    : referenceCount(1), klass(klass_), methods(kMemDynamicArray), scriptType(kScriptTypeNotCompiled),
      registryKey(static_cast<std::uint64_t>(ScriptCacheKeyOfClass(klass_))), isStateMachineBehaviour(false),
      isSharedBetweenAnimators(false), executionOrder(executionOrder_), serializationLayout(nullptr)
{
}

MonoScriptCache::~MonoScriptCache()
{
    ScriptingSerializationLayout* layout = serializationLayout.exchange(nullptr);
    if (layout != nullptr && s_LayoutRelease != nullptr)
        s_LayoutRelease(layout);
}

void SetScriptingSerializationLayoutRelease(ScriptingSerializationLayoutRelease* release)
{
    s_LayoutRelease = release;
}

void MonoScriptCache::Retain()
{
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    referenceCount.fetch_add(1);
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    if (referenceCount.fetch_sub(1) == 1)
    {
        FreeCache(this);
        return;
    }
    // When only the registry's reference is left, the registry lets go of it, which frees the cache.
    if (MonoManager* manager = GetMonoManager())
        manager->UnregisterScriptCache(static_cast<std::int64_t>(registryKey));
}

int ClassifyScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeMissing;
    if (ScriptingClassIsAbstract(klass))
        return kScriptTypeAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptTypeGeneric;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common != nullptr && common->monoBehaviour != nullptr &&
        ScriptingClassIsSubclassOf(klass, common->monoBehaviour))
        return kScriptTypeMonoBehaviour;
    if (common != nullptr && common->scriptableObject != nullptr &&
        ScriptingClassIsSubclassOf(klass, common->scriptableObject))
        return kScriptTypeScriptableObject;
    return kScriptTypeNotABehaviour;
}

MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder)
{
    // Held through the creation too, so that a class is classified, checked and reported once even
    // when the loading thread and the main thread ask for it at the same time.
    Mutex::AutoLock lock(GetScriptCacheRegistryLock());
    MonoManager* manager = GetMonoManager();
    if (MonoScriptCache* found = manager != nullptr ? manager->FindScriptCache(ScriptCacheKeyOfClass(klass)) : nullptr)
    {
        if (executionOrder != 0)
            found->executionOrder = executionOrder;
        found->referenceCount.fetch_add(1);
        return found;
    }

    MonoScriptCache* cache = MOXEL_NEW(MonoScriptCache, kMemScriptManager, klass, executionOrder);
    if (cache == nullptr)
        return nullptr;
    cache->scriptType = ClassifyScriptClass(klass);
    if (cache->scriptType == kScriptTypeMonoBehaviour || cache->scriptType == kScriptTypeScriptableObject)
    {
        BuildScriptMethodTable(*cache, klass, script);
        RegisterScriptRPCMethods(*cache);
        if (cache->executionOrder == 0)
            cache->executionOrder = GetDefaultScriptExecutionOrder(klass);
        GetGlobalCallbackLists().scriptCacheCreated.Invoke(*cache);
    }
    // The first reference is the registry's; the caller gets one of its own.
    if (manager != nullptr)
    {
        manager->RegisterScriptCache(cache);
        cache->referenceCount.fetch_add(1);
    }
    return cache;
}

bool IsValidScriptType(int scriptType)
{
    return scriptType == kScriptTypeMonoBehaviour || scriptType == kScriptTypeScriptableObject ||
           scriptType == kScriptTypeOtherValid;
}

core::string GetScriptTypeWarning(int scriptType, const core::string& className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
    case kScriptTypeNotCompiled:
        format = "The class named '%s' is not yet initialized!";
        break;
    case kScriptTypeNotABehaviour:
        format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptTypeClassNotFound:
        format = "The class named '%s' does not exist!";
        break;
    case kScriptTypeAbstract:
        format = "The class named '%s' is abstract. The script class can't be abstract!";
        break;
    case kScriptTypeInterface:
        format = "The class named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptTypeGeneric:
        format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    case kScriptTypeMissing:
        return core::string("The referenced script on this Behaviour is missing!");
    default:
        return core::string();
    }
    return FormatString(format, className.empty() ? "Unknown" : className.c_str());
}

void SetScriptRPCRegistrationCallback(ScriptRPCRegistrationCallback* callback)
{
    s_RPCRegistration = callback;
}

void RegisterScriptRPCMethods(const MonoScriptCache& cache)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (s_RPCRegistration == nullptr || common == nullptr || common->rpc == nullptr || cache.klass == nullptr)
        return;
    dynamic_array<ScriptingMethodHandle> methods(kMemTempAlloc);
    for (ScriptingClassPtr current = cache.klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        GetScriptingMethodsOfClass(current, methods);
        if (current == common->object)
            break;
    }
    for (const ScriptingMethodHandle& method : methods)
    {
        if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, common->rpc))
            s_RPCRegistration(ScriptingMethodGetName(method));
    }
}
