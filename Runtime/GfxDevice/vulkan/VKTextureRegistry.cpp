#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Texture ids are positive: the two most negative ids mark empty and deleted buckets.
constexpr std::int32_t kEmptyId = INT32_MIN;
constexpr std::int32_t kDeletedId = INT32_MIN + 1;
constexpr std::size_t kInitialBuckets = 32;

void DestroyHolder(TextureImageHolder* holder)
{
    MOXEL_DELETE(holder, kMemGfxDevice);
}
} // namespace

// Robert Jenkins' 32-bit integer hash: ids made in sequence spread over the buckets.
std::size_t TextureIdHash::operator()(std::int32_t id) const
{
    std::uint32_t a = static_cast<std::uint32_t>(id);
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

TextureImageHolder* VKTextureRegistry::Reserved()
{
    return reinterpret_cast<TextureImageHolder*>(std::uintptr_t(1));
}

VKTextureRegistry::VKTextureRegistry(VKImageFactory& factory) : m_Factory(factory), m_Map(kInitialBuckets)
{
    m_Map.set_empty_key(kEmptyId);
    m_Map.set_deleted_key(kDeletedId);
}

VKTextureRegistry::~VKTextureRegistry()
{
    for (const auto& entry : m_Map)
        if (entry.second != Reserved())
            DestroyHolder(entry.second);
}

TextureImageHolder* VKTextureRegistry::Lookup(std::int32_t id)
{
    if (id == 0 || id == kEmptyId || id == kDeletedId)
        return nullptr;
    ReadWriteLock::AutoReadLock lock(m_Lock);
    Map::const_iterator found = m_Map.find(id);
    if (found == m_Map.end() || found->second == Reserved())
        return nullptr;
    return found->second;
}

TextureImageHolder* VKTextureRegistry::GetOrCreate(std::int32_t id)
{
    if (id == 0 || id == kEmptyId || id == kDeletedId)
        return nullptr;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        Map::const_iterator found = m_Map.find(id);
        if (found != m_Map.end())
            return found->second == Reserved() ? nullptr : found->second;
    }
    TextureImageHolder* made = MOXEL_NEW(TextureImageHolder, kMemGfxDevice, m_Factory);
    m_Created.fetch_add(1, std::memory_order_relaxed);
    TextureImageHolder* stored;
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        std::pair<Map::iterator, bool> inserted = m_Map.insert(std::make_pair(id, made));
        stored = inserted.first->second;
    }
    // Another thread stored its holder first: that one stays.
    if (stored != made)
        DestroyHolder(made);
    return stored == Reserved() ? nullptr : stored;
}

void VKTextureRegistry::Reserve(std::int32_t id)
{
    if (id == 0 || id == kEmptyId || id == kDeletedId)
        return;
    TextureImageHolder* previous = nullptr;
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        TextureImageHolder*& value = m_Map[id];
        previous = value;
        value = Reserved();
    }
    if (previous != nullptr && previous != Reserved())
        DestroyHolder(previous);
}

void VKTextureRegistry::Remove(std::int32_t id)
{
    if (id == 0 || id == kEmptyId || id == kDeletedId)
        return;
    TextureImageHolder* holder = nullptr;
    {
        // Read and removed under one exclusive lock, so two removals never destroy one holder.
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        Map::iterator found = m_Map.find(id);
        if (found == m_Map.end())
            return;
        holder = found->second;
        m_Map.erase(found);
    }
    if (holder != Reserved())
        DestroyHolder(holder);
}

std::size_t VKTextureRegistry::GetCount()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_Map.size();
}
