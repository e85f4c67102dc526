#include "Runtime/Shaders/FastPropertyName.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/vulkan/VKPropertyNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
constexpr const char kNotInitializedName[] = "<noninit>";

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct PropertyNameTable
{
    std::map<const char*, int, NameLess, stl_allocator<std::pair<const char* const, int>, kMemShader>> ids;
    dynamic_array<const char*> names{kMemDynamicArray};
    int nextID = 0;
};

struct DeferredRequest
{
    FastPropertyName* target;
    const char* name;
};

// Filled by static constructors, before anything can be allocated safely or any lock taken.
constinit DeferredRequest s_Deferred[kMaxDeferredPropertyNames] = {};
constinit int s_DeferredCount = 0;

constinit ReadWriteSpinLock s_Lock;
// Published once the table is built and cleared before it is freed; the main thread does both
// while no other engine thread runs.
std::atomic<PropertyNameTable*> s_Table{nullptr};

RegisterRuntimeInitializeAndCleanup s_TableRegistration([](void*) { InitPropertyNameTable(); },
                                                        [](void*) { CleanupPropertyNameTable(); }, 0);

bool IsNotInitializedName(const char* name)
{
    return std::strcmp(name, kNotInitializedName) == 0;
}

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, kDefaultMemoryAlignment, kMemShader,
                                                      kAllocDefault, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}

// The tagged id of an engine-supplied name (vectors asked first, then matrices, then textures), or
// -1 for an ordinary property name.
int BuiltinID(const char* name)
{
    int index = 0;
    if (FindBuiltinVectorParam(name, &index))
        return static_cast<int>(kBuiltinParamVectorTag | static_cast<std::uint32_t>(index));
    if (FindBuiltinMatrixParam(name, &index))
        return static_cast<int>(kBuiltinParamMatrixTag | static_cast<std::uint32_t>(index));
    if (FindBuiltinTexParam(name, &index))
        return static_cast<int>(kBuiltinParamTextureTag | static_cast<std::uint32_t>(index));
    return -1;
}

// The id of a name the table may not hold yet; the table exists. Engine-supplied names enter the
// map with their tagged ids (so the hash search finds them once used) but take no plain id.
int Intern(PropertyNameTable& table, const char* name)
{
    s_Lock.ReadLock();
    auto found = table.ids.find(name);
    if (found != table.ids.end())
    {
        const int id = found->second;
        s_Lock.ReadUnlock();
        return id;
    }
    s_Lock.ReadUnlock();

    // The built-in tables are fixed after start-up and the copy is private, so both are done
    // outside the lock: the writer holds it only for the insertion.
    const int builtin = BuiltinID(name);
    char* copy = CopyName(name);
    if (copy == nullptr)
        return builtin;
    s_Lock.WriteLock();
    found = table.ids.find(name);
    if (found != table.ids.end())
    {
        const int id = found->second;
        s_Lock.WriteUnlock();
        FreeWithLabel(copy, kMemShader);
        return id;
    }
    const int id = builtin != -1 ? builtin : table.nextID++;
    table.ids.emplace(copy, id);
    if (builtin == -1)
        table.names.push_back(copy);
    s_Lock.WriteUnlock();
    return id;
}

int Resolve(PropertyNameTable& table, const char* name)
{
    if (name == nullptr || IsNotInitializedName(name))
        return -1;
    return Intern(table, name);
}

// The name of a tagged id from the built-in tables.
const char* BuiltinName(int id)
{
    const int index = GetBuiltinParamIndex(id);
    switch (GetBuiltinParamTag(id))
    {
    case kBuiltinParamVectorTag:
        return GetBuiltinVectorParamName(index);
    case kBuiltinParamMatrixTag:
        return GetBuiltinMatrixParamName(index);
    default:
        return GetBuiltinTexParamName(index);
    }
}

void Defer(FastPropertyName* target, const char* name)
{
    if (s_DeferredCount >= kMaxDeferredPropertyNames)
    {
        // Formatted on the stack: static constructors may get here.
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Shader property name '%.64s' cannot be queued: the start-up queue holds %d requests.",
                      name != nullptr ? name : "", kMaxDeferredPropertyNames);
        ErrorString(message);
        return;
    }
    s_Deferred[s_DeferredCount++] = DeferredRequest{target, name};
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    PropertyNameTable* table = s_Table.load(std::memory_order_acquire);
    if (table == nullptr)
    {
        Defer(this, name);
        return;
    }
    index = Resolve(*table, name);
}

const char* FastPropertyName::GetName() const
{
    PropertyNameTable* table = s_Table.load(std::memory_order_acquire);
    if (table == nullptr || index == -1)
        return kNotInitializedName;
    if (GetBuiltinParamTag(index) != 0)
        return BuiltinName(index);
    s_Lock.ReadLock();
    const char* name =
        static_cast<size_t>(index) < table->names.size() ? table->names[index] : kNotInitializedName;
    s_Lock.ReadUnlock();
    return name;
}

const char* PropertyIDToName(int id)
{
    FastPropertyName property;
    property.index = id;
    const char* name = property.GetName();
    return name == kNotInitializedName ? nullptr : name;
}

int PropertyNameToID(const char* name)
{
    PropertyNameTable* table = s_Table.load(std::memory_order_acquire);
    return table != nullptr ? Resolve(*table, name) : -1;
}

void InitPropertyNameTable()
{
    if (s_Table.load(std::memory_order_acquire) != nullptr)
        return;
    // Built-in names must be known before the first name is resolved, so that every one is tagged.
    InitBuiltinShaderParamNames();
    PropertyNameTable* table = MOXEL_NEW(PropertyNameTable, kMemShader);
    if (table == nullptr)
        return;
    Intern(*table, "");
    s_Table.store(table, std::memory_order_release);
    // The count is read afresh each round: an interning that ends up queueing cannot happen any
    // more, but the walk stays in request order whatever the queue holds.
    for (int i = 0; i < s_DeferredCount; ++i)
        s_Deferred[i].target->index = Resolve(*table, s_Deferred[i].name);
    // GPU program parameters name their inputs by the ids of this table, and Vulkan programs read
    // their expressions' names back from it.
    SetShaderPropertyNameInterner(&PropertyNameToID);
    SetVulkanPropertyNameLookup(&PropertyIDToName);
}

void CleanupPropertyNameTable()
{
    PropertyNameTable* table = s_Table.exchange(nullptr, std::memory_order_acq_rel);
    if (table == nullptr)
        return;
    SetShaderPropertyNameInterner(nullptr);
    SetVulkanPropertyNameLookup(nullptr);
    // Every copy is a key of the map; the array shares the plain ones.
    for (const auto& entry : table->ids)
        FreeWithLabel(const_cast<char*>(entry.first), kMemShader);
    MOXEL_DELETE(table, kMemShader);
    CleanupBuiltinShaderParamNames();
}

bool IsPropertyNameTableCreated()
{
    return s_Table.load(std::memory_order_acquire) != nullptr;
}

int PropertyNameHash(const char* name)
{
    return static_cast<int>(ComputeCRC32OfString(name) & 0x0FFFFFFFu);
}

void FindPropertyIdByHash(int* outId, int hash)
{
    *outId = -1;
    PropertyNameTable* table = s_Table.load(std::memory_order_acquire);
    if (table == nullptr)
        return;
    s_Lock.ReadLock();
    // The whole map in name order: of several names with the hash, the one sorting last wins.
    for (const auto& entry : table->ids)
        if (PropertyNameHash(entry.first) == hash)
            *outId = entry.second;
    s_Lock.ReadUnlock();
}
