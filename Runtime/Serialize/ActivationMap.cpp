#include "Runtime/Serialize/ActivationMap.h"

#include "Runtime/Allocator/InstanceIdMap.h"

namespace
{
// Erased records are dropped only in numbers worth a pass over the rest.
constexpr std::size_t kCompactionMinimum = 64;
} // namespace

std::uint32_t ActivationMap::IndexTraits::Hash(Key key)
{
    return InstanceIdHash(static_cast<std::uint32_t>(key));
}

ActivationMap::ActivationMap() : m_Records(kMemSerialization), m_Index(kMemSTL) {}

ActivationRecord* ActivationMap::Find(InstanceID id)
{
    const IndexTraits::Bucket* bucket = m_Index.Find(id);
    return bucket != nullptr ? &m_Records[bucket->position] : nullptr;
}

ActivationRecord* ActivationMap::FindNear(InstanceID id, std::size_t position)
{
    if (id != 0 && position < m_Records.size() && m_Records[position].instanceID == id)
        return &m_Records[position];
    return Find(id);
}

ActivationRecord* ActivationMap::Insert(const ActivationRecord& record, std::size_t& position)
{
    if (record.instanceID == 0)
        return nullptr;
    const std::size_t next = m_Records.size();
    if (m_Records.emplace_back(record) == nullptr)
        return nullptr;
    bool inserted = false;
    IndexTraits::Bucket* bucket = m_Index.Insert(record.instanceID, inserted);
    if (bucket == nullptr || !inserted)
    {
        m_Records.pop_back();
        return nullptr;
    }
    bucket->position = static_cast<std::uint32_t>(next);
    position = next;
    return &m_Records[next];
}

void ActivationMap::Erase(ActivationRecord* record)
{
    m_Index.Erase(record->instanceID);
    *record = ActivationRecord();
    if (m_Index.IsEmpty())
        m_Records.clear();
    else
        CompactIfSparse();
}

void ActivationMap::Reserve(std::size_t additional)
{
    const std::size_t needed = m_Records.size() + additional;
    // Doubling at least, so that many small reservations stay linear.
    if (needed > m_Records.capacity())
        m_Records.reserve(needed > 2 * m_Records.size() ? needed : 2 * m_Records.size());
    m_Index.Reserve(additional);
}

void ActivationMap::Clear()
{
    m_Records.clear();
    m_Index.Clear();
}

void ActivationMap::CompactIfSparse()
{
    const std::size_t live = m_Index.GetLiveCount();
    const std::size_t erased = m_Records.size() - live;
    if (erased < kCompactionMinimum || erased <= live)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        const ActivationRecord& record = m_Records[i];
        if (record.instanceID == 0)
            continue;
        m_Index.Find(record.instanceID)->position = static_cast<std::uint32_t>(kept);
        m_Records[kept++] = record;
    }
    m_Records.resize(kept);
}
