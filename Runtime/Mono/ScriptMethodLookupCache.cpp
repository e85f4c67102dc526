#include "Runtime/Mono/ScriptMethodLookupCache.h"

#include <cstring>
#include <utility>

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
constexpr std::uint32_t kNameHashSeed = 0x8f37154b;
constexpr std::size_t kInitialBuckets = 32;

struct MethodKey
{
    ScriptingClassPtr klass;
    std::uint32_t nameHash;
    std::uint32_t padding;
};

struct MethodKeyHash
{
    std::size_t operator()(const MethodKey& key) const { return XXH32(&key, sizeof(key), kNameHashSeed); }
};

struct MethodKeyEqual
{
    bool operator()(const MethodKey& a, const MethodKey& b) const
    {
        return a.klass == b.klass && a.nameHash == b.nameHash;
    }
};

// The names of one key with their answers: nearly always one.
struct MethodAnswer
{
    core::string name;
    ScriptingMethodHandle method;
};
typedef dynamic_array<MethodAnswer> MethodAnswers;

typedef google::dense_hash_map<MethodKey, MethodAnswers, MethodKeyHash, MethodKeyEqual,
                               LabelledHashAllocator<std::pair<const MethodKey, MethodAnswers>, kMemLazyScriptCache>>
    MethodMap;

MethodMap* s_Cache = nullptr;

void MakeCache(void*)
{
    if (s_Cache != nullptr)
        return;
    s_Cache = MOXEL_NEW(MethodMap, kMemLazyScriptCache, kInitialBuckets);
    s_Cache->set_empty_key(MethodKey{nullptr, 0, 0});
    s_Cache->set_deleted_key(MethodKey{nullptr, 1, 0});
    GetGlobalCallbackLists().scriptDomainReloaded.Register(&ClearScriptMethodLookupCache);
}

void FreeCache(void*)
{
    if (s_Cache == nullptr)
        return;
    GetGlobalCallbackLists().scriptDomainReloaded.Unregister(&ClearScriptMethodLookupCache);
    MOXEL_DELETE(s_Cache, kMemLazyScriptCache);
    s_Cache = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ScriptMethodLookupCacheEntry(&MakeCache, &FreeCache, 0);
} // namespace

ScriptingMethodHandle FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodHandle();
    // Made by the run-time initialiser; a process that skipped them makes it on first use.
    if (s_Cache == nullptr)
        MakeCache(nullptr);
    const MethodKey key{klass, XXH32(name, std::strlen(name), kNameHashSeed), 0};
    auto found = s_Cache->find(key);
    if (found != s_Cache->end())
    {
        for (const MethodAnswer& answer : found->second)
        {
            if (std::strcmp(answer.name.c_str(), name) == 0)
                return answer.method;
        }
    }
    const ScriptingMethodHandle method = FindScriptingMethodWithFlags(klass, name, kScriptingMethodInstanceOnly);
    if (found == s_Cache->end())
        found = s_Cache->insert(std::make_pair(key, MethodAnswers(kMemLazyScriptCache))).first;
    MethodAnswer answer{core::string(name, kMemLazyScriptCache), method};
    found->second.push_back(answer);
    return method;
}

void ClearScriptMethodLookupCache()
{
    if (s_Cache == nullptr)
        return;
    s_Cache->clear();
    s_Cache->resize(kInitialBuckets);
}

std::size_t GetScriptMethodLookupCacheSize()
{
    if (s_Cache == nullptr)
        return 0;
    std::size_t count = 0;
    for (const auto& entry : *s_Cache)
        count += entry.second.size();
    return count;
}
