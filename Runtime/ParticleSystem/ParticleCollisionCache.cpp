#include "Runtime/ParticleSystem/ParticleCollisionCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/Utilities/CityHash.h"

namespace
{
constexpr std::uint32_t kInitialBuckets = 32;

// floor(value) as a 32-bit cell coordinate; out of range (or not a number) gives the smallest value.
std::int32_t CellCoordinate(float value)
{
    const double cell = std::floor(static_cast<double>(value));
    if (!(cell >= -2147483648.0 && cell < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(cell);
}

std::uint64_t HashCell(std::int32_t x, std::int32_t y, std::int32_t z)
{
    const std::int32_t cell[3] = {x, y, z};
    unsigned char bytes[12];
    for (int i = 0; i < 3; ++i)
    {
        const std::uint32_t v = static_cast<std::uint32_t>(cell[i]);
        bytes[i * 4 + 0] = static_cast<unsigned char>(v);
        bytes[i * 4 + 1] = static_cast<unsigned char>(v >> 8);
        bytes[i * 4 + 2] = static_cast<unsigned char>(v >> 16);
        bytes[i * 4 + 3] = static_cast<unsigned char>(v >> 24);
    }
    return CityHash64(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

std::uint32_t DirectionClass(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

std::uint64_t KeyOf(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    const std::int32_t x = CellCoordinate(position.x / voxelSize);
    const std::int32_t y = CellCoordinate(position.y / (4.0f * voxelSize));
    const std::int32_t z = CellCoordinate(position.z / voxelSize);
    return HashCell(x, y, z) ^ DirectionClass(direction);
}

// A bucket holding this key is free.
std::uint64_t EmptyKey()
{
    static const std::uint64_t s_Empty = HashCell(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
    return s_Empty;
}
} // namespace

ParticleCollisionCache::ParticleCollisionCache() : m_Buckets(kMemSTL), m_EntryCount(0)
{
    if (m_Buckets.resize(kInitialBuckets))
    {
        for (Entry& entry : m_Buckets)
            entry.key = EmptyKey();
    }
}

std::uint32_t ParticleCollisionCache::Probe(const dynamic_array<Entry>& buckets, std::uint64_t key) const
{
    const std::uint32_t mask = static_cast<std::uint32_t>(buckets.size()) - 1;
    const std::uint64_t empty = EmptyKey();
    std::uint32_t bucket = static_cast<std::uint32_t>(key >> 32) & mask;
    // Triangular steps visit every bucket of a power-of-two table, and the table is never more
    // than half full, so the walk always meets the key or a free bucket.
    for (std::uint32_t step = 1; buckets[bucket].key != key && buckets[bucket].key != empty; ++step)
        bucket = (bucket + step) & mask;
    return bucket;
}

bool ParticleCollisionCache::Grow()
{
    std::uint32_t newCount = static_cast<std::uint32_t>(m_Buckets.size()) * 2;
    while (m_EntryCount + 1 > newCount / 2)
        newCount *= 2;

    dynamic_array<Entry> grown(kMemSTL);
    if (!grown.resize(newCount))
        return false;
    for (Entry& entry : grown)
        entry.key = EmptyKey();
    const std::uint64_t empty = EmptyKey();
    for (const Entry& entry : m_Buckets)
    {
        if (entry.key != empty)
            grown[Probe(grown, entry.key)] = entry;
    }
    m_Buckets = std::move(grown);
    return true;
}

void ParticleCollisionCache::Insert(const Vector3f& position, const Vector3f& direction,
                                    const Vector3f& vectorA, const Vector3f& vectorB, std::int32_t valueA,
                                    float voxelSize, std::int32_t valueB)
{
    if (m_Buckets.empty())
        return;
    const std::uint64_t key = KeyOf(position, direction, voxelSize);
    // A cache that cannot grow keeps what it has: the caller then simply queries the world.
    if (m_EntryCount + 1 > m_Buckets.size() / 2 && !Grow())
        return;

    Entry& entry = m_Buckets[Probe(m_Buckets, key)];
    if (entry.key != key)
    {
        entry.key = key;
        ++m_EntryCount;
    }
    entry.vectorA = vectorA;
    entry.vectorB = vectorB;
    entry.valueA = valueA;
    entry.valueB = valueB;
}

bool ParticleCollisionCache::Find(const Vector3f& position, const Vector3f& direction, Vector3f& vectorA,
                                  Vector3f& vectorB, std::int32_t& valueA, float voxelSize,
                                  std::int32_t& valueB) const
{
    if (m_EntryCount == 0)
        return false;
    const std::uint64_t key = KeyOf(position, direction, voxelSize);
    const Entry& entry = m_Buckets[Probe(m_Buckets, key)];
    if (entry.key != key)
        return false;
    vectorA = entry.vectorA;
    vectorB = entry.vectorB;
    valueA = entry.valueA;
    valueB = entry.valueB;
    return true;
}
