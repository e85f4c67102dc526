#include "Runtime/Serialize/InstanceIDRemapper.h"

#include <climits>
#include <iterator>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The largest even positive 32-bit ID.
constexpr std::uint32_t kLargestFileInstanceID = INT32_MAX - 1;
} // namespace

bool InstanceIDRemapper::IsInInstanceIDRange(InstanceID id) const
{
    return m_RangeFile != -1 && id >= m_RangeFirst && id <= m_RangeLast;
}

bool InstanceIDRemapper::IsRangeIdentifier(const SerializedObjectIdentifier& identifier) const
{
    // Only local identifiers 0 .. m are computed; any other identifier of the ranged file gets a
    // stored ID above the range, so no computed ID can be handed out again later.
    const std::int64_t count = (static_cast<std::int64_t>(m_RangeLast) - m_RangeFirst) / 2;
    return m_RangeFile != -1 && identifier.serializedFileIndex == m_RangeFile &&
           identifier.localIdentifierInFile >= 0 && identifier.localIdentifierInFile <= count;
}

bool InstanceIDRemapper::InstanceIDToSerializedObjectIdentifier(InstanceID id,
                                                                SerializedObjectIdentifier& out) const
{
    if (IsInInstanceIDRange(id))
    {
        out.serializedFileIndex = m_RangeFile;
        out.localIdentifierInFile = (static_cast<std::int64_t>(id) - m_RangeFirst) / 2;
        return true;
    }
    const IDMap::const_iterator found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out = found->second;
    return true;
}

InstanceID
InstanceIDRemapper::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (IsRangeIdentifier(identifier))
        return static_cast<InstanceID>(m_RangeFirst + 2 * identifier.localIdentifierInFile);

    // Loaders ask for a file's identifiers in ascending order, so a new identifier usually
    // belongs after every stored one: that place is known without a search.
    IdentifierMap::iterator position = m_IdentifierToID.end();
    if (!m_IdentifierToID.empty() && !(std::prev(position)->first < identifier))
    {
        position = m_IdentifierToID.lower_bound(identifier);
        if (position != m_IdentifierToID.end() && !(identifier < position->first))
            return position->second;
    }

    if (m_HighestInstanceID > kLargestFileInstanceID - 2)
    {
        ErrorString("Out of instance IDs for objects of serialized files.");
        return 0;
    }
    const InstanceID id = static_cast<InstanceID>(m_HighestInstanceID + 2);
    m_HighestInstanceID += 2;
    m_IdentifierToID.emplace_hint(position, identifier, id);
    // Every stored ID is at most the highest, so the new one goes last.
    m_IDToIdentifier.emplace_hint(m_IDToIdentifier.end(), id, identifier);
    return id;
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID id)
{
    const IDMap::iterator found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
        return;
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

void InstanceIDRemapper::RemoveFile(std::int32_t serializedFileIndex, dynamic_array<InstanceID>& removed)
{
    SerializedObjectIdentifier first;
    first.serializedFileIndex = serializedFileIndex;
    first.localIdentifierInFile = INT64_MIN;
    const IdentifierMap::iterator begin = m_IdentifierToID.lower_bound(first);
    IdentifierMap::iterator end = begin;
    for (; end != m_IdentifierToID.end() && end->first.serializedFileIndex == serializedFileIndex; ++end)
    {
        m_IDToIdentifier.erase(end->second);
        removed.push_back(end->second);
    }
    m_IdentifierToID.erase(begin, end);
}

void InstanceIDRemapper::GetLoadedInstanceIDsOfFile(std::int32_t serializedFileIndex,
                                                    InstanceIDSet& out) const
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return;
    SerializedObjectIdentifier first;
    first.serializedFileIndex = serializedFileIndex;
    first.localIdentifierInFile = INT64_MIN;
    InstanceIdMap::AutoLock lock;
    for (IdentifierMap::const_iterator i = m_IdentifierToID.lower_bound(first);
         i != m_IdentifierToID.end() && i->first.serializedFileIndex == serializedFileIndex; ++i)
    {
        const InstanceIdMap::iterator live = map->Find(i->second);
        if (live != map->end() && live->value != nullptr)
            out.insert(i->second);
    }
}

void InstanceIDRemapper::SetInstanceIDMapping(InstanceID id, const SerializedObjectIdentifier& identifier)
{
    RemoveInstanceID(id);
    const IdentifierMap::iterator old = m_IdentifierToID.find(identifier);
    if (old != m_IdentifierToID.end())
    {
        m_IDToIdentifier.erase(old->second);
        m_IdentifierToID.erase(old);
    }
    m_IdentifierToID.emplace(identifier, id);
    m_IDToIdentifier.emplace(id, identifier);
    // An ID above the highest would be handed out again to a new identifier later.
    if (id > 0 && static_cast<std::uint32_t>(id) > m_HighestInstanceID)
        m_HighestInstanceID = static_cast<std::uint32_t>(id);
}

bool InstanceIDRemapper::AllocateInstanceIDRange(std::uint32_t highestLocalID,
                                                 std::int32_t serializedFileIndex, InstanceID& outFirst,
                                                 InstanceID& outLast)
{
    const std::uint64_t first = static_cast<std::uint64_t>(m_HighestInstanceID) + 2;
    const std::uint64_t last = first + 2 * static_cast<std::uint64_t>(highestLocalID);
    if (serializedFileIndex == -1 || last > kLargestFileInstanceID)
    {
        ClearInstanceIDRange();
        outFirst = 0;
        outLast = 0;
        return false;
    }
    m_RangeFirst = static_cast<std::int32_t>(first);
    m_RangeLast = static_cast<std::int32_t>(last);
    m_RangeFile = serializedFileIndex;
    m_HighestInstanceID = static_cast<std::uint32_t>(last);
    outFirst = m_RangeFirst;
    outLast = m_RangeLast;
    return true;
}

void InstanceIDRemapper::ClearInstanceIDRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
}
