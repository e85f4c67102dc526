#pragma once
// The Vulkan device's texture ids: each id resolves to the TextureImageHolder that owns the
// texture's image, made on the first request. An id may instead be reserved by a render surface
// that keeps its image itself; it then resolves to no holder. Any thread may look up, create,
// reserve and remove under the registry's reader-writer lock; holders are made before and
// destroyed after the exclusive lock is held, and when two threads make a holder for one id the
// first one stored stays and the other is destroyed.

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

struct TextureIdHash
{
    std::size_t operator()(std::int32_t id) const;
};

class VKTextureRegistry
{
public:
    explicit VKTextureRegistry(VKImageFactory& factory);
    // Destroys every holder left.
    ~VKTextureRegistry();
    VKTextureRegistry(const VKTextureRegistry&) = delete;
    VKTextureRegistry& operator=(const VKTextureRegistry&) = delete;

    // Null for id 0, an absent id and a reserved one.
    TextureImageHolder* Lookup(std::int32_t id);
    // Null for id 0 and a reserved id.
    TextureImageHolder* GetOrCreate(std::int32_t id);
    // The id resolves to no holder from now on (a holder it had is destroyed).
    void Reserve(std::int32_t id);
    // Forgets the id and destroys its holder; nothing for an id never stored.
    void Remove(std::int32_t id);

    std::size_t GetCount();
    // Holders made so far, those thrown away after losing a race included (for the tests).
    std::uint64_t GetCreatedCount() const { return m_Created.load(std::memory_order_relaxed); }

private:
    typedef google::dense_hash_map<
        std::int32_t, TextureImageHolder*, TextureIdHash, std::equal_to<std::int32_t>,
        LabelledHashAllocator<std::pair<const std::int32_t, TextureImageHolder*>, kMemGfxDevice>>
        Map;
    static TextureImageHolder* Reserved();

    VKImageFactory& m_Factory;
    Map m_Map;
    ReadWriteLock m_Lock;
    std::atomic<std::uint64_t> m_Created{0};
};
