#pragma once
// The command lists of one managed class, one per kind of transfer, made together the first time
// a transfer of the class asks for one and kept in the class's script cache until that dies. The
// cache is published lock-free: a thread that finds none builds a complete one and swaps it in
// from null; one that loses the race frees its copy and takes the winner's. A published cache is
// never changed, so lookups take no lock. Any thread attached to the runtime.

#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommands.h"

struct MonoScriptCache;

constexpr int kScriptSerializationCacheSlots = 9;

struct ScriptingSerializationLayout
{
    struct Slot
    {
        TransferKindKey key;
        SerializationCommandList list;
    };
    std::int32_t count = 0;
    Slot slots[kScriptSerializationCacheSlots];
};
typedef ScriptingSerializationLayout ScriptSerializationCache;

// A new cache of the class holding the lists of the stream visitors that have tables, in the order
// read, write, type tree, references-only remap, safe read; then whatever the registered cache
// builders add. depthLimitReported is shared by all these builds.
ScriptSerializationCache* CreateScriptSerializationCache(ScriptingClassPtr klass, bool* depthLimitReported);
void DestroyScriptSerializationCache(ScriptSerializationCache* cache);

// Builds the class's list for the key with the table of its kind into the next free slot. False,
// with nothing stored, when the kind has no table or every slot is taken (reported as an error).
bool AddCommandListToCache(TransferKindKey key, ScriptingClassPtr klass, ScriptSerializationCache* cache,
                           bool* depthLimitReported);

// The list of the script cache's class for the key, creating and publishing the class's cache on
// first use; null without a script cache or when the cache holds no list for the key.
const SerializationCommandList* FindSerializationCommandList(MonoScriptCache* scriptCache,
                                                             TransferKindKey key, bool* depthLimitReported);

// Functions that add lists of their own kinds to every new cache; run in the order of their
// addresses, each once however often it is added.
typedef void SerializationCacheBuilder(ScriptingClassPtr klass, ScriptSerializationCache* cache,
                                       bool* depthLimitReported);
void RegisterSerializationCacheBuilder(SerializationCacheBuilder* builder);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilder* builder);

// Installs script serialization with the scripting host: the release of the caches that script
// caches hold, and the reset that every assembly (re)load runs, which builds the stream visitors'
// field transfer tables again for the new domain. Idempotent; run at start-up.
void InitializeScriptSerialization();
// What that reset does; also for a host whose assemblies were loaded before it was installed.
void ResetScriptSerializationTables();
