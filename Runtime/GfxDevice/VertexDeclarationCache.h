#pragma once
// VertexDeclarationCache: a device's vertex declarations, one per distinct input layout, asked for
// from any thread (render jobs included). Layouts seen before a merge are found in the read map
// without a lock; a layout new since the last merge is made once, under the mutex, and kept in the
// pending map until MergePending moves it over. The read map changes only in MergePending and
// Clear, which the device runs where no lookup can run (its synchronisation points, after every
// render job has finished); both check that promise and report a lookup caught in flight.
//
// Keys are compared as byte strings, so callers zero-fill a key before setting its channels.
// Devices derive from the cache to make and delete their own declaration objects.

#include <atomic>
#include <cstring>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/Threads/Mutex.h"

struct VertexDeclarationKeyLess
{
    bool operator()(const VertexDeclarationKey& a, const VertexDeclarationKey& b) const
    {
        return std::memcmp(&a, &b, sizeof(VertexDeclarationKey)) < 0;
    }
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // Frees the map entries; the declarations themselves are deleted only by Clear.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The declaration of the layout, made on first request; null when the device could not make
    // one (the failure is not remembered, so a later request tries again).
    virtual VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& layout);
    // Makes the entries of the pending map visible to lock-free lookups and empties it.
    void MergePending();
    // Merges, deletes every declaration through the device and empties both maps.
    void Clear();

    std::size_t GetReadCount() const { return m_Read.size(); }
    std::size_t GetPendingCount() const { return m_Pending.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexDeclarationKey& layout) = 0;
    virtual void DeleteVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    using Map = std::map<VertexDeclarationKey, VertexDeclaration*, VertexDeclarationKeyLess,
                         stl_allocator<std::pair<const VertexDeclarationKey, VertexDeclaration*>, kMemVertexData>>;
    // Reports when a lock-free lookup runs while the read map is about to change.
    void CheckNoLookupInFlight(const char* operation) const;

    Map m_Read;
    Map m_Pending;
    Mutex m_Mutex;
    std::atomic<int> m_LookupsInFlight{0};
};
