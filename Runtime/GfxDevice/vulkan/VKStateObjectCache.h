#pragma once
// The Vulkan device's state objects. Vulkan has no object for blend, depth, stencil or raster
// state (they are baked into pipelines), so the device's state object is an interned, immutable
// copy of the caller's description: equal descriptions (byte for byte, spare bytes included) give
// the same pointer, which then identifies the state wherever pipeline keys are built. Copies live
// until the cache is destroyed.
//
// Any thread may intern concurrently: lookups of existing states share a reader-writer lock, a new
// state takes it exclusively. Init, Clear and Destroy run on the device's thread while no other
// thread uses the maps. Descriptions whose bytes are all 0xFE or all 0xFF are the table's reserved
// keys and cannot be interned.

#include <cstdint>
#include <cstring>

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

constexpr std::uint32_t kStateHashSeed = 0x8F37154Bu;

template <class Description>
struct StateDescriptionHash
{
    size_t operator()(const Description& description) const
    {
        return XXH32(&description, sizeof(Description), kStateHashSeed);
    }
};

template <class Description>
struct StateDescriptionEqual
{
    bool operator()(const Description& a, const Description& b) const
    {
        return std::memcmp(&a, &b, sizeof(Description)) == 0;
    }
};

template <class Description>
class ConcurrentStateMap
{
public:
    ConcurrentStateMap() = default;
    ~ConcurrentStateMap() { Destroy(); }
    ConcurrentStateMap(const ConcurrentStateMap&) = delete;
    ConcurrentStateMap& operator=(const ConcurrentStateMap&) = delete;

    void Init()
    {
        m_Table = MOXEL_NEW(Table, kMemGfxDevice);
        Description empty;
        std::memset(&empty, 0xFE, sizeof(empty));
        Description deleted;
        std::memset(&deleted, 0xFF, sizeof(deleted));
        m_Table->set_empty_key(empty);
        m_Table->set_deleted_key(deleted);
    }

    // The interned copy of the description. The pointer is read while the lock is held: the table
    // may grow (and move its slots) as soon as the lock is let go, the copy never moves.
    const Description* FindOrInsert(const Description& description)
    {
        {
            ReadWriteLock::AutoReadLock lock(m_Lock);
            if (!m_Table->empty())
            {
                typename Table::const_iterator found = m_Table->find(description);
                if (found != m_Table->end() && found->second != nullptr)
                    return found->second;
            }
        }
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        const Description key = description;
        typename Table::iterator found = m_Table->find(key);
        if (found != m_Table->end() && found->second != nullptr)
            return found->second;
        Description* copy = static_cast<Description*>(MOXEL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Description), 16));
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, &key, sizeof(Description));
        (*m_Table)[key] = copy;
        return copy;
    }

    // Frees every interned copy; the table is left empty.
    void Clear()
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        if (m_Table == nullptr)
            return;
        for (auto& entry : *m_Table)
            MOXEL_FREE(kMemGfxDevice, const_cast<Description*>(entry.second));
        m_Table->clear();
    }

    void Destroy()
    {
        Clear();
        MOXEL_DELETE(m_Table, kMemGfxDevice);
        m_Table = nullptr;
    }

    size_t GetCount() const { return m_Table != nullptr ? m_Table->size() : 0; }

private:
    typedef google::dense_hash_map<Description, const Description*, StateDescriptionHash<Description>,
                                   StateDescriptionEqual<Description>,
                                   LabelledHashAllocator<std::pair<const Description, const Description*>, kMemGfxDevice>>
        Table;

    Table* m_Table = nullptr;
    ReadWriteLock m_Lock;
};

// The device's four maps.
struct VKStateObjectCache
{
    ConcurrentStateMap<GfxBlendState> blend;
    ConcurrentStateMap<GfxDepthState> depth;
    ConcurrentStateMap<GfxStencilState> stencil;
    ConcurrentStateMap<GfxRasterState> raster;

    void Init()
    {
        blend.Init();
        depth.Init();
        stencil.Init();
        raster.Init();
    }
    // Clears the four maps, then frees their tables in the reverse order.
    void Destroy()
    {
        blend.Clear();
        depth.Clear();
        stencil.Clear();
        raster.Clear();
        raster.Destroy();
        stencil.Destroy();
        depth.Destroy();
        blend.Destroy();
    }
};
