#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/SerializedFieldRules.h"
#include "Runtime/Utilities/Word.h"

namespace
{
dynamic_array<SerializationCacheBuilder*>& CacheBuilders()
{
    static dynamic_array<SerializationCacheBuilder*> builders(kMemSerialization);
    return builders;
}

void ReleaseLayout(ScriptingSerializationLayout* layout)
{
    DestroyScriptSerializationCache(layout);
}

void InitializeScriptSerializationEntry(void*)
{
    InitializeScriptSerialization();
}

void CleanupScriptSerializationEntry(void*)
{
    SetScriptSerializationCacheReset(nullptr);
    DestroyFieldTransferTables();
}

RegisterRuntimeInitializeAndCleanup s_ScriptSerializationEntry(&InitializeScriptSerializationEntry,
                                                               &CleanupScriptSerializationEntry);
} // namespace

ScriptSerializationCache* CreateScriptSerializationCache(ScriptingClassPtr klass, bool* depthLimitReported)
{
    ScriptSerializationCache* cache = MOXEL_NEW(ScriptSerializationCache, kMemScriptManager);
    static const TransferKindKey kStreamKeys[] = {{kStreamReadVisitorKind, 0},
                                                  {kStreamWriteVisitorKind, 0},
                                                  {kTypeTreeVisitorKind, 0},
                                                  {kRemapVisitorKind, 1},
                                                  {kSafeReadVisitorKind, 0}};
    for (const TransferKindKey& key : kStreamKeys)
        AddCommandListToCache(key, klass, cache, depthLimitReported);
    // Copied: a builder may unregister itself while it runs.
    const dynamic_array<SerializationCacheBuilder*> builders(CacheBuilders(), kMemTempAlloc);
    for (SerializationCacheBuilder* builder : builders)
        builder(klass, cache, depthLimitReported);
    return cache;
}

void DestroyScriptSerializationCache(ScriptSerializationCache* cache)
{
    if (cache != nullptr)
        MOXEL_DELETE(cache, kMemScriptManager);
}

bool AddCommandListToCache(TransferKindKey key, ScriptingClassPtr klass, ScriptSerializationCache* cache,
                           bool* depthLimitReported)
{
    const FieldTransferTable* table = GetFieldTransferTable(key.visitorKind);
    if (table == nullptr || cache == nullptr)
        return false;
    if (cache->count >= kScriptSerializationCacheSlots)
    {
        ErrorString(FormatString("The serialization cache of class '%s' has no room for another command list "
                                 "(transfer kind %i); it is built for every transfer instead.",
                                 klass != nullptr ? mono_class_get_name(klass) : "", key.visitorKind)
                        .c_str());
        return false;
    }
    ScriptingSerializationLayout::Slot& slot = cache->slots[cache->count];
    slot.key = key;
    slot.list.set_memory_label(kMemScriptManager);
    BuildSerializationCommandList(*table, key, klass, slot.list, depthLimitReported);
    ++cache->count;
    return true;
}

const SerializationCommandList* FindSerializationCommandList(MonoScriptCache* scriptCache,
                                                             TransferKindKey key, bool* depthLimitReported)
{
    if (scriptCache == nullptr)
        return nullptr;
    ScriptSerializationCache* cache = scriptCache->serializationLayout.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        // The script cache gives a published cache back through the release; installing it here
        // keeps that true for hosts that never ran start-up's installation.
        SetScriptingSerializationLayoutRelease(&ReleaseLayout);
        ScriptSerializationCache* built =
            CreateScriptSerializationCache(scriptCache->klass, depthLimitReported);
        ScriptSerializationCache* expected = nullptr;
        if (scriptCache->serializationLayout.compare_exchange_strong(expected, built,
                                                                     std::memory_order_acq_rel))
        {
            cache = built;
        }
        else
        {
            DestroyScriptSerializationCache(built);
            cache = expected;
        }
    }
    for (int i = 0; i < cache->count; ++i)
    {
        if (cache->slots[i].key == key)
            return &cache->slots[i].list;
    }
    return nullptr;
}

void RegisterSerializationCacheBuilder(SerializationCacheBuilder* builder)
{
    dynamic_array<SerializationCacheBuilder*>& builders = CacheBuilders();
    SerializationCacheBuilder** position =
        std::lower_bound(builders.begin(), builders.end(), builder, std::less<>());
    if (position != builders.end() && *position == builder)
        return;
    const size_t index = static_cast<size_t>(position - builders.begin());
    builders.push_back(builder);
    std::rotate(builders.begin() + index, builders.end() - 1, builders.end());
}

void UnregisterSerializationCacheBuilder(SerializationCacheBuilder* builder)
{
    dynamic_array<SerializationCacheBuilder*>& builders = CacheBuilders();
    SerializationCacheBuilder** position = std::find(builders.begin(), builders.end(), builder);
    if (position == builders.end())
        return;
    std::rotate(position, position + 1, builders.end());
    builders.pop_back();
}

void ResetScriptSerializationTables()
{
    // A transfer building a list from a table while it is freed would read freed memory; assembly
    // reloads must wait for transfers to end.
    if (GetRunningScriptFieldTransferCount() != 0)
        AssertString(
            "The script serialization tables are rebuilt while script fields are being transferred.");
    DestroyFieldTransferTables();
    if (GetMonoManagerPtr() != nullptr && mono_domain_get() != nullptr)
        CreateStreamFieldTransferTables();
}

void InitializeScriptSerialization()
{
    SetScriptingSerializationLayoutRelease(&ReleaseLayout);
    SetScriptSerializationCacheReset(&ResetScriptSerializationTables);
}
