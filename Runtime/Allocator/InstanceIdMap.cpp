#include "Runtime/Allocator/InstanceIdMap.h"

#include "Runtime/Allocator/MemoryMacros.h"

void InstanceIdMap::iterator::SkipUnused()
{
    const bool skipDeleted = m_Map->m_UseDeleted && m_Map->m_DeletedCount != 0;
    while (m_Bucket != m_End &&
           (m_Bucket->key == m_Map->m_EmptyKey || (skipDeleted && m_Bucket->key == m_Map->m_DeletedKey)))
        ++m_Bucket;
}

InstanceIdMap::iterator& InstanceIdMap::iterator::operator++()
{
    if (m_Bucket != m_End)
    {
        ++m_Bucket;
        SkipUnused();
    }
    return *this;
}

InstanceIdMap* InstanceIdMap::Create()
{
    InstanceIdMap* map = MOXEL_NEW(InstanceIdMap, kMemBaseObject);
    if (map == nullptr)
        return nullptr;
    std::uint64_t bucketCount = kMinimumBucketCount;
    while (bucketCount <= kCreationBucketCountLimit)
        bucketCount *= 2;
    map->m_Table = static_cast<Bucket*>(MOXEL_MALLOC_ALIGNED(kMemSTL, bucketCount * sizeof(Bucket), 16));
    if (map->m_Table == nullptr)
    {
        MOXEL_DELETE(map, kMemBaseObject);
        return nullptr;
    }
    map->m_BucketCount = bucketCount;
    map->m_EnlargeThreshold = static_cast<std::uint64_t>(static_cast<double>(bucketCount) * 0.5);
    map->m_ShrinkThreshold = static_cast<std::uint64_t>(static_cast<double>(bucketCount) * 0.2);
    map->m_UseEmpty = true;
    map->m_EmptyKey = kEmptyKey;
    for (std::uint64_t i = 0; i < bucketCount; ++i)
        map->m_Table[i] = Bucket{kEmptyKey, nullptr};
    map->m_DeletedKey = kDeletedKey;
    map->m_UseDeleted = true;
    return map;
}

void InstanceIdMap::Destroy(InstanceIdMap* map)
{
    if (map == nullptr)
        return;
    MOXEL_FREE(kMemSTL, map->m_Table);
    MOXEL_DELETE(map, kMemBaseObject);
}

InstanceIdMap::iterator InstanceIdMap::end() const
{
    Bucket* last = m_Table + m_BucketCount;
    return iterator(this, last, last);
}

InstanceIdMap::iterator InstanceIdMap::begin() const
{
    iterator it(this, m_Table, m_Table + m_BucketCount);
    it.SkipUnused();
    return it;
}

InstanceIdMap::iterator InstanceIdMap::Find(const int& instanceID) const
{
    if (m_ElementCount == m_DeletedCount || m_BucketCount == 0)
        return end();
    const std::uint64_t mask = m_BucketCount - 1;
    const bool passDeleted = m_UseDeleted && m_DeletedCount != 0;
    std::uint64_t index = InstanceIdHash(static_cast<std::uint32_t>(instanceID)) & mask;
    // Triangular steps visit every bucket of a power-of-two table once in bucket-count probes, so
    // a table without empty buckets still ends the search.
    for (std::uint64_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        const std::int32_t key = m_Table[index].key;
        if (key == m_EmptyKey)
            return end();
        if (!(passDeleted && key == m_DeletedKey) && key == instanceID)
            return iterator(this, m_Table + index, m_Table + m_BucketCount);
        index = (index + probe) & mask;
    }
    return end();
}
