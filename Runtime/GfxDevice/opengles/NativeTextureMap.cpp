#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"

#include <sparsehash/dense_hash_map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

namespace
{
constexpr TextureID kEmptyKey = 0xFFFFFFFFu;
constexpr TextureID kDeletedKey = 0xFFFFFFFEu;

struct TextureIDHash
{
    std::size_t operator()(TextureID id) const { return JenkinsHash32(id); }
};

using TextureTable = google::dense_hash_map<TextureID, void*, TextureIDHash, std::equal_to<TextureID>,
                                            LabelledHashAllocator<std::pair<const TextureID, void*>, kMemGfxDevice>>;

constinit ReadWriteSpinLock s_Lock;
// Made by the first Set under the write lock, freed by the runtime's clean-up.
TextureTable* s_Table = nullptr;

void FreeTable()
{
    s_Lock.WriteLock();
    MOXEL_DELETE(s_Table, kMemGfxDevice);
    s_Table = nullptr;
    s_Lock.WriteUnlock();
}

RegisterRuntimeInitializeAndCleanup s_TableRegistration(nullptr, [](void*) { FreeTable(); }, 0);
} // namespace

std::uint32_t JenkinsHash32(std::uint32_t key)
{
    key = (key + 0x7ed55d16u) + (key << 12);
    key = (key ^ 0xc761c23cu) ^ (key >> 19);
    key = (key + 0x165667b1u) + (key << 5);
    key = (key + 0xd3a2646cu) ^ (key << 9);
    key = (key + 0xfd7046c5u) + (key << 3);
    key = (key ^ 0xb55a4f09u) ^ (key >> 16);
    return key;
}

namespace NativeTextureMap
{
namespace
{
// Stores under the write lock; with keepExisting a value already stored stays. False when nothing
// was stored.
bool Store(TextureID id, void* value, bool keepExisting)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return false;
    s_Lock.WriteLock();
    if (s_Table == nullptr)
    {
        s_Table = MOXEL_NEW(TextureTable, kMemGfxDevice);
        if (s_Table != nullptr)
        {
            s_Table->set_empty_key(kEmptyKey);
            s_Table->set_deleted_key(kDeletedKey);
        }
    }
    bool stored = false;
    if (s_Table != nullptr && keepExisting)
        stored = s_Table->insert(std::make_pair(id, value)).second;
    else if (s_Table != nullptr)
    {
        (*s_Table)[id] = value;
        stored = true;
    }
    s_Lock.WriteUnlock();
    return stored;
}
} // namespace

bool Set(TextureID id, void* value)
{
    return Store(id, value, false);
}

bool SetIfAbsent(TextureID id, void* value)
{
    return Store(id, value, true);
}

void Remove(TextureID id)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return;
    s_Lock.WriteLock();
    if (s_Table != nullptr)
        s_Table->erase(id);
    s_Lock.WriteUnlock();
}

void* Find(TextureID id)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return nullptr;
    s_Lock.ReadLock();
    void* value = nullptr;
    if (s_Table != nullptr)
    {
        const auto found = s_Table->find(id);
        if (found != s_Table->end())
            value = found->second;
    }
    s_Lock.ReadUnlock();
    return value;
}

std::size_t GetCount()
{
    s_Lock.ReadLock();
    const std::size_t count = s_Table != nullptr ? s_Table->size() : 0;
    s_Lock.ReadUnlock();
    return count;
}
} // namespace NativeTextureMap
