#include "Runtime/Serialize/InstanceIDRemapper.h"

#include <algorithm>
#include <climits>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Allocator/MemoryMacros.h"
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

// Both tables keep runs of eight consecutive keys in one stretch of eight buckets: IDs are handed out
// in steps of 2 and loaders ask for a file's identifiers in ascending order, so their inserts and
// lookups walk along the table instead of jumping across it. The runs themselves are scattered by
// Jenkins' hash, so strided and hashed identifiers spread as well as with a plain hash.
std::uint32_t InstanceIDRemapper::IDTraits::Hash(Key key)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(key);
    return (InstanceIdHash(bits >> 4) << 3) | ((bits >> 1) & 7u);
}

bool InstanceIDRemapper::IDTraits::Claim(Bucket& bucket, Key key)
{
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    bucket.key = key;
    return true;
}

std::uint32_t InstanceIDRemapper::LocalTraits::Hash(Key key)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(key);
    const std::uint64_t run = bits >> 3;
    const std::uint32_t folded =
        static_cast<std::uint32_t>(run) ^ static_cast<std::uint32_t>(run >> 32) * 0x9E3779B9u;
    return (InstanceIdHash(folded) << 3) | static_cast<std::uint32_t>(bits & 7u);
}

InstanceIDRemapper::InstanceIDRemapper()
    : m_FileTables(kMemSerialization), m_IDToIdentifier(kMemSerialization)
{
}

InstanceIDRemapper::~InstanceIDRemapper()
{
    for (LocalTable* table : m_FileTables)
        MOXEL_DELETE(table, kMemSerialization);
}

InstanceIDRemapper::LocalTable* InstanceIDRemapper::FileTable(std::int32_t serializedFileIndex) const
{
    if (serializedFileIndex < 0 || static_cast<size_t>(serializedFileIndex) >= m_FileTables.size())
        return nullptr;
    return m_FileTables[static_cast<size_t>(serializedFileIndex)];
}

InstanceIDRemapper::LocalTable* InstanceIDRemapper::MakeFileTable(std::int32_t serializedFileIndex)
{
    if (LocalTable* table = FileTable(serializedFileIndex))
        return table;
    const size_t index = static_cast<size_t>(serializedFileIndex);
    if (index >= m_FileTables.size() && !m_FileTables.resize(index + 1, nullptr))
        return nullptr;
    m_FileTables[index] = MOXEL_NEW(LocalTable, kMemSerialization, kMemSerialization);
    return m_FileTables[index];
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
    const IDTraits::Bucket* found = m_IDToIdentifier.Find(id);
    if (found == nullptr)
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out.serializedFileIndex = found->serializedFileIndex;
    out.localIdentifierInFile = found->localIdentifierInFile;
    return true;
}

InstanceID
InstanceIDRemapper::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    // Stream indices start at 0; -1 is no file.
    if (identifier.serializedFileIndex < 0)
        return 0;
    if (IsRangeIdentifier(identifier))
        return static_cast<InstanceID>(m_RangeFirst + 2 * identifier.localIdentifierInFile);

    LocalTable* table = MakeFileTable(identifier.serializedFileIndex);
    bool inserted = false;
    LocalTraits::Bucket* local =
        table != nullptr ? table->Insert(identifier.localIdentifierInFile, inserted) : nullptr;
    if (local == nullptr)
        return 0;
    if (!inserted)
        return local->id;

    if (m_HighestInstanceID > kLargestFileInstanceID - 2)
    {
        table->Erase(local);
        ErrorString("Out of instance IDs for objects of serialized files.");
        return 0;
    }
    const InstanceID id = static_cast<InstanceID>(m_HighestInstanceID + 2);
    IDTraits::Bucket* stored = m_IDToIdentifier.Insert(id, inserted);
    if (stored == nullptr)
    {
        table->Erase(local);
        return 0;
    }
    m_HighestInstanceID += 2;
    local->id = id;
    stored->serializedFileIndex = identifier.serializedFileIndex;
    stored->localIdentifierInFile = identifier.localIdentifierInFile;
    return id;
}

void InstanceIDRemapper::SerializedObjectIdentifiersToInstanceIDs(std::int32_t serializedFileIndex,
                                                                  const std::int64_t* localIdentifiers,
                                                                  int count, InstanceID* out)
{
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = serializedFileIndex;
    // A file met for the first time, outside a range, gets all its IDs stored now: both tables grow
    // once instead of step by step.
    LocalTable* table = serializedFileIndex >= 0 && serializedFileIndex != m_RangeFile && count > 0
                            ? MakeFileTable(serializedFileIndex)
                            : nullptr;
    if (table != nullptr && table->IsEmpty())
    {
        table->Reserve(static_cast<size_t>(count));
        m_IDToIdentifier.Reserve(static_cast<size_t>(count));
    }
    for (int j = 0; j < count; ++j)
    {
        identifier.localIdentifierInFile = localIdentifiers[j];
        out[j] = SerializedObjectIdentifierToInstanceID(identifier);
    }
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID id)
{
    IDTraits::Bucket* found = m_IDToIdentifier.Find(id);
    if (found == nullptr)
        return;
    if (LocalTable* table = FileTable(found->serializedFileIndex))
        table->Erase(found->localIdentifierInFile);
    m_IDToIdentifier.Erase(found);
}

void InstanceIDRemapper::RemoveIdentifier(const SerializedObjectIdentifier& identifier)
{
    LocalTable* table = FileTable(identifier.serializedFileIndex);
    LocalTraits::Bucket* local = table != nullptr ? table->Find(identifier.localIdentifierInFile) : nullptr;
    if (local == nullptr)
        return;
    m_IDToIdentifier.Erase(local->id);
    table->Erase(local);
}

void InstanceIDRemapper::RemoveFile(std::int32_t serializedFileIndex, dynamic_array<InstanceID>& removed)
{
    LocalTable* table = FileTable(serializedFileIndex);
    if (table == nullptr)
        return;
    dynamic_array<LocalTraits::Bucket> entries(kMemTempAlloc);
    entries.reserve(table->GetLiveCount());
    table->ForEach([&entries](const LocalTraits::Bucket& bucket) { entries.push_back(bucket); });
    std::sort(entries.begin(), entries.end(),
              [](const LocalTraits::Bucket& a, const LocalTraits::Bucket& b)
              { return a.localIdentifierInFile < b.localIdentifierInFile; });
    removed.reserve(removed.size() + entries.size());
    for (const LocalTraits::Bucket& entry : entries)
    {
        m_IDToIdentifier.Erase(entry.id);
        removed.push_back(entry.id);
    }
    table->Clear();
}

void InstanceIDRemapper::GetLoadedInstanceIDsOfFile(std::int32_t serializedFileIndex,
                                                    InstanceIDSet& out) const
{
    InstanceIdMap* map = GetInstanceIdMap();
    const LocalTable* table = FileTable(serializedFileIndex);
    if (map == nullptr || table == nullptr)
        return;
    InstanceIdMap::AutoLock lock;
    table->ForEach(
        [map, &out](const LocalTraits::Bucket& bucket)
        {
            const InstanceIdMap::iterator live = map->Find(bucket.id);
            if (live != map->end() && live->value != nullptr)
                out.insert(bucket.id);
        });
}

void InstanceIDRemapper::SetInstanceIDMapping(InstanceID id, const SerializedObjectIdentifier& identifier)
{
    RemoveInstanceID(id);
    RemoveIdentifier(identifier);
    LocalTable* table = MakeFileTable(identifier.serializedFileIndex);
    if (table == nullptr)
        return;
    bool inserted = false;
    IDTraits::Bucket* stored = m_IDToIdentifier.Insert(id, inserted);
    if (stored == nullptr)
        return;
    LocalTraits::Bucket* local = table->Insert(identifier.localIdentifierInFile, inserted);
    if (local == nullptr)
    {
        m_IDToIdentifier.Erase(stored);
        return;
    }
    stored->serializedFileIndex = identifier.serializedFileIndex;
    stored->localIdentifierInFile = identifier.localIdentifierInFile;
    local->id = id;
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
