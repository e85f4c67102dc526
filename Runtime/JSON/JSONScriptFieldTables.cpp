#include "Runtime/JSON/JSONScriptFieldTables.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/JSON/JSONReadScriptFields.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/JSON/JSONWriteScriptFields.h"
#include "Runtime/Mono/Serialization/FieldTransferTable.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"

namespace
{
void CreateTable(std::uint8_t visitorKind, const FieldTransferHandlers& handlers)
{
    FieldTransferTable* table = MOXEL_NEW(FieldTransferTable, kMemSerialization);
    table->Init(handlers);
    RegisterFieldTransferTable(visitorKind, table);
}

void BuildJSONCommandLists(ScriptingClassPtr klass, ScriptSerializationCache* cache, bool* depthLimitReported)
{
    AddCommandListToCache({kJSONReadVisitorKind, 0}, klass, cache, depthLimitReported);
    AddCommandListToCache({kJSONWriteVisitorKind, 0}, klass, cache, depthLimitReported);
}
} // namespace

void CreateJSONTransferTables()
{
    // The tables name classes of the loaded domain; without a scripting host there is none.
    if (GetMonoManagerPtr() == nullptr || mono_domain_get() == nullptr)
        return;
    CreateTable(kJSONReadVisitorKind, GetJSONReadFieldHandlers());
    CreateTable(kJSONWriteVisitorKind, GetJSONWriteFieldHandlers());
}

void RegisterJSONCommandListBuilder()
{
    RegisterSerializationCacheBuilder(&BuildJSONCommandLists);
}

void UnregisterJSONCommandListBuilder()
{
    UnregisterSerializationCacheBuilder(&BuildJSONCommandLists);
}
