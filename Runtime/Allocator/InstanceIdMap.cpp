#include "Runtime/Allocator/InstanceIdMap.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Built on first use (thread-safe), so it is ready for callers in static constructors; it lives
// until process exit.
Mutex& GetInstanceIdLock()
{
    static Mutex s_Lock;
    return s_Lock;
}
} // namespace

void InstanceIdMap::Lock()
{
    GetInstanceIdLock().Lock();
}

void InstanceIdMap::Unlock()
{
    GetInstanceIdLock().Unlock();
}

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

namespace
{
constexpr std::uint64_t kMinimumResizeBuckets = 4;
constexpr std::uint64_t kShrinkStopBuckets = 32;

// The smallest power of two of at least minimum buckets that keeps elements below half full.
std::uint64_t BucketsFor(std::uint64_t elements, std::uint64_t minimum)
{
    std::uint64_t size = kMinimumResizeBuckets;
    while (size < minimum || static_cast<double>(elements) >= static_cast<double>(size) * 0.5)
        size *= 2;
    return size;
}
} // namespace

bool InstanceIdMap::Rehash(std::uint64_t bucketCount)
{
    Bucket* table = static_cast<Bucket*>(MOXEL_MALLOC_ALIGNED(kMemSTL, bucketCount * sizeof(Bucket), 16));
    if (table == nullptr)
        return false;
    for (std::uint64_t i = 0; i < bucketCount; ++i)
        table[i] = Bucket{m_EmptyKey, nullptr};
    const std::uint64_t mask = bucketCount - 1;
    std::uint64_t live = 0;
    for (std::uint64_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& bucket = m_Table[i];
        if (bucket.key == m_EmptyKey || bucket.key == m_DeletedKey)
            continue;
        std::uint64_t index = InstanceIdHash(static_cast<std::uint32_t>(bucket.key)) & mask;
        for (std::uint64_t probe = 1; table[index].key != m_EmptyKey; ++probe)
            index = (index + probe) & mask;
        table[index] = bucket;
        ++live;
    }
    MOXEL_FREE(kMemSTL, m_Table);
    m_Table = table;
    m_BucketCount = bucketCount;
    m_ElementCount = live;
    m_DeletedCount = 0;
    m_EnlargeThreshold = static_cast<std::uint64_t>(static_cast<double>(bucketCount) * 0.5);
    m_ShrinkThreshold = static_cast<std::uint64_t>(static_cast<double>(bucketCount) * 0.2);
    m_ConsiderShrink = false;
    return true;
}

void InstanceIdMap::ConsiderShrinking()
{
    if (m_ConsiderShrink)
    {
        const std::uint64_t live = m_ElementCount - m_DeletedCount;
        if (live < m_ShrinkThreshold && m_BucketCount > kShrinkStopBuckets)
        {
            std::uint64_t size = m_BucketCount / 2;
            while (size > kShrinkStopBuckets && static_cast<double>(live) < static_cast<double>(size) * 0.2)
                size /= 2;
            Rehash(size);
        }
        m_ConsiderShrink = false;
    }
}

void InstanceIdMap::MakeRoomFor(std::uint64_t additional)
{
    ConsiderShrinking();
    if (m_BucketCount >= kMinimumResizeBuckets && m_ElementCount + additional <= m_EnlargeThreshold)
        return;
    const std::uint64_t needed = BucketsFor(m_ElementCount + additional, 0);
    if (needed <= m_BucketCount)
        return;
    // Rebuilding drops the deleted buckets, so size for the live entries, doubling when the
    // result would be nearly full again right away.
    const std::uint64_t live = m_ElementCount - m_DeletedCount + additional;
    std::uint64_t resizeTo = BucketsFor(live, m_BucketCount);
    if (resizeTo < needed && static_cast<double>(live) >= static_cast<double>(resizeTo * 2) * 0.2)
        resizeTo *= 2;
    Rehash(resizeTo);
}

bool InstanceIdMap::Insert(std::int32_t instanceID, Object* object)
{
    if (instanceID == kEmptyKey || instanceID == kDeletedKey || m_Table == nullptr)
        return false;
    // One pass finds the ID or the first free bucket of its probe sequence; that bucket is taken
    // unless the table has to be rebuilt first.
    const bool passDeleted = m_UseDeleted && m_DeletedCount != 0;
    std::uint64_t mask = m_BucketCount - 1;
    std::uint64_t index = InstanceIdHash(static_cast<std::uint32_t>(instanceID)) & mask;
    Bucket* free = nullptr;
    for (std::uint64_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        Bucket& bucket = m_Table[index];
        if (bucket.key == m_EmptyKey)
        {
            if (free == nullptr)
                free = &bucket;
            break;
        }
        if (passDeleted && bucket.key == m_DeletedKey)
        {
            if (free == nullptr)
                free = &bucket;
        }
        else if (bucket.key == instanceID)
            return false;
        index = (index + probe) & mask;
    }
    if (free != nullptr && !m_ConsiderShrink && m_BucketCount >= kMinimumResizeBuckets &&
        m_ElementCount + 1 <= m_EnlargeThreshold)
    {
        if (free->key == m_DeletedKey)
            --m_DeletedCount;
        else
            ++m_ElementCount;
        *free = Bucket{instanceID, object};
        return true;
    }
    MakeRoomFor(1);
    mask = m_BucketCount - 1;
    index = InstanceIdHash(static_cast<std::uint32_t>(instanceID)) & mask;
    for (std::uint64_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        Bucket& bucket = m_Table[index];
        if (bucket.key == m_EmptyKey || bucket.key == m_DeletedKey)
        {
            if (bucket.key == m_DeletedKey)
                --m_DeletedCount;
            else
                ++m_ElementCount;
            bucket = Bucket{instanceID, object};
            return true;
        }
        index = (index + probe) & mask;
    }
    return false; // full and could not grow
}

void InstanceIdMap::Reserve(std::uint64_t additional)
{
    if (m_Table != nullptr && additional != 0)
        MakeRoomFor(additional);
}

bool InstanceIdMap::Erase(std::int32_t instanceID)
{
    iterator found = Find(instanceID);
    if (found == end())
        return false;
    found->key = m_DeletedKey;
    found->value = nullptr;
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return true;
}
