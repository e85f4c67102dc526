#pragma once
// RenderSurfaceOwnerMap: the one process-wide map from a device render surface to the render
// texture that owns it, so that the texture owning the active colour or depth surface can be
// found. An open-addressing table of {surface handle value, owner} slots over a power-of-two
// bucket count (32 at the least), probed quadratically from a multiplicative hash; erased slots
// keep a deleted key until the table is rebuilt. It grows past half full and shrinks at the first
// insertion after an erase once fewer than a fifth of its buckets are live. Insertions and erasures
// take its spin lock as a writer, look-ups as readers, so finds from many threads run together.
// The graphics-device creation makes it once the device is installed and the device destruction
// frees it last; neither takes the lock, as no other thread uses the map then.
// It sits in the graphics device's library (Tools/Layers.txt) because device creation and
// destruction, below the graphics helpers, make and free it.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class RenderTexture;

class RenderSurfaceOwnerMap
{
public:
    // Keys no surface handle may take: the values of empty and of erased slots.
    static constexpr std::uint64_t kEmptyKey = 0xFFFFFFFFFFFFFFFFull;
    static constexpr std::uint64_t kDeletedKey = 0xFFFFFFFFFFFFFFFEull;
    static constexpr std::uint64_t kMinimumBuckets = 32;

    RenderSurfaceOwnerMap();
    ~RenderSurfaceOwnerMap();
    RenderSurfaceOwnerMap(const RenderSurfaceOwnerMap&) = delete;
    RenderSurfaceOwnerMap& operator=(const RenderSurfaceOwnerMap&) = delete;

    // Enters or reassigns the owner of surface; a null handle is ignored, a handle holding a
    // reserved key is refused with an error.
    void Insert(RenderSurfaceHandle surface, RenderTexture* owner);
    // Forgets surface's owner; nothing when it has none.
    void Erase(RenderSurfaceHandle surface);
    // The owner of surface; null when it has none.
    RenderTexture* Find(RenderSurfaceHandle surface) const;

    // The table's shape, for tests and the memory report.
    std::uint64_t GetBucketCount() const { return m_BucketCount; }
    std::uint64_t GetElementCount() const { return m_ElementCount; }
    std::uint64_t GetDeletedCount() const { return m_DeletedCount; }
    std::uint64_t GetGrowThreshold() const { return m_GrowThreshold; }
    std::uint64_t GetShrinkThreshold() const { return m_ShrinkThreshold; }
    // The home slot of a key in a table of bucketCount buckets.
    static std::uint64_t HomeSlot(std::uint64_t key, std::uint64_t bucketCount);

private:
    struct Slot
    {
        std::uint64_t key;
        RenderTexture* owner;
    };

    // The slot holding key, else null.
    const Slot* FindSlot(std::uint64_t key) const;
    // Shrinks after erasures or grows before a new key would fill the table past half.
    void ResizeBeforeInsert(bool newKey);
    void Rebuild(std::uint64_t bucketCount);

    std::uint64_t m_DeletedCount = 0;
    bool m_UsesDeletedKey = true;
    bool m_UsesEmptyKey = true;
    Slot m_DeletedSlot = {kDeletedKey, nullptr};
    Slot m_EmptySlot = {kEmptyKey, nullptr};
    Slot* m_Slots = nullptr;
    std::uint64_t m_BucketCount = 0;
    std::uint64_t m_ElementCount = 0; // slots in use, erased ones included
    std::uint64_t m_ShrinkThreshold = 0;
    std::uint64_t m_GrowThreshold = 0;
    bool m_ConsiderShrink = false;
    mutable ReadWriteSpinLock m_Lock;
};

// Makes the map (replacing one that was not destroyed) and publishes it.
void CreateRenderSurfaceOwnerMap();
// Frees the map; nothing when there is none.
void DestroyRenderSurfaceOwnerMap();
// Null while there is none.
RenderSurfaceOwnerMap* GetRenderSurfaceOwnerMap();
