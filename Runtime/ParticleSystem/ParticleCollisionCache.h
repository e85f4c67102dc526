#pragma once
// Remembers world-collision query results of particles per small cell of space and per direction
// class (the dominant axis and sign of travel), so that later particles passing through the same
// cell in the same general direction reuse a result instead of querying the physics scene.
// Cells are voxelSize wide and four times as tall. The cache only grows; its owner discards it
// as a whole. One thread at a time uses a cache.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

class ParticleCollisionCache
{
public:
    ParticleCollisionCache();

    // Stores the result for the cell and direction class of position and direction, replacing a
    // result already stored for them.
    void Insert(const Vector3f& position, const Vector3f& direction, const Vector3f& vectorA,
                const Vector3f& vectorB, std::int32_t valueA, float voxelSize, std::int32_t valueB);
    // Writes the stored result to the outputs and returns true; false (outputs untouched) when none.
    bool Find(const Vector3f& position, const Vector3f& direction, Vector3f& vectorA, Vector3f& vectorB,
              std::int32_t& valueA, float voxelSize, std::int32_t& valueB) const;

    std::uint32_t GetBucketCount() const { return static_cast<std::uint32_t>(m_Buckets.size()); }
    std::uint32_t GetEntryCount() const { return m_EntryCount; }

private:
    struct Entry
    {
        std::uint64_t key;
        Vector3f vectorA;
        Vector3f vectorB;
        std::int32_t valueA;
        std::int32_t valueB;
    };
    static_assert(sizeof(Entry) == 40, "entries sit inline, 40 bytes each");

    // The bucket holding key, or the empty bucket where it belongs.
    std::uint32_t Probe(const dynamic_array<Entry>& buckets, std::uint64_t key) const;
    bool Grow();

    dynamic_array<Entry> m_Buckets;
    std::uint32_t m_EntryCount;
};
