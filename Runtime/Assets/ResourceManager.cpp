#include "Runtime/Assets/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kResourceManagerClassID = 147;
constexpr ClassID kMonoScriptClassID = 115;

const bool s_AttributePresent = true;
TypeAttribute s_ClassAttributes[1];

// One container entry as it travels: a "pair" of the path and its object.
struct ContainerRecord
{
    core::string key;
    PPtr<Object> value;
};

// The class of an object without loading it: the live object's, else the one its file stores.
const TypeInfo* GetStoredOrLiveType(InstanceID id)
{
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        const InstanceIdMap::iterator found = map->Find(id);
        if (found != map->end() && found->value != nullptr)
            return found->value->GetTypeInfo();
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return nullptr;
    const TypeInfo* type = nullptr;
    manager->Lock();
    SerializedObjectIdentifier identifier;
    if (manager->InstanceIDToSerializedObjectIdentifier(id, identifier))
    {
        if (SerializedFile* file = manager->GetSerializedFile(identifier.serializedFileIndex))
            type = file->GetObjectType(identifier.localIdentifierInFile);
    }
    manager->Unlock();
    return type;
}

bool IsInMemory(InstanceID id)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return false;
    const InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value != nullptr;
}

bool Contains(const dynamic_array<InstanceID>& ids, InstanceID id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

template <>
struct SerializeTraits<ContainerRecord>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(ContainerRecord& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.key, "first");
        transfer.Transfer(data.value, "second");
    }
};

// The fewest stored bytes of one element, which bound the counts the readers accept: a string is
// at least its length word and a reference 12 bytes; a record is a reference and a count.
template <>
constexpr std::uint64_t MinimalSerializedSize<ContainerRecord>()
{
    return 4 + 12;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<ResourceManager_Dependency>()
{
    return 12 + 4;
}

template <class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

bool ResourcePathLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

ResourceManager::ResourceManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_DependentAssets(kMemResource)
{
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        TransferReferences(transfer);
    }
    else
    {
        TransferContainer(transfer);
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            SortDependentAssets();
    }
}

template <class TransferFunction>
void ResourceManager::TransferContainer(TransferFunction& transfer)
{
    dynamic_array<ContainerRecord> records(kMemTempAlloc);
    if constexpr (!std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // Writers write these; readers start from them, so that stored data without the field
        // leaves the container as it was.
        if (records.reserve(m_Container.size()))
        {
            for (const ResourceContainer::value_type& entry : m_Container)
                records.push_back(ContainerRecord{entry.first, entry.second});
        }
    }
    transfer.TransferWithTypeString(records, "m_Container", "map");
    if constexpr (TransferFunction::IsReading())
    {
        m_Container.clear();
        // A multimap places an entry after those with an equal key: equal keys keep the read order.
        for (ContainerRecord& record : records)
            m_Container.emplace(core::string(record.key.data(), record.key.size(), kMemResource),
                                record.value);
    }
}

void ResourceManager::TransferReferences(PPtrRemapTransfer& transfer)
{
    for (ResourceContainer::value_type& entry : m_Container)
        transfer.Transfer(entry.second, "second");
    for (ResourceManager_Dependency& record : m_DependentAssets)
    {
        transfer.Transfer(record.m_Object, "m_Object");
        for (PPtr<Object>& dependency : record.m_Dependencies)
            transfer.Transfer(dependency, "data");
    }
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
              { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

void ResourceManager::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)
{
    Transfer(transfer);
}

void ResourceManager::VirtualTransferStreamRead(StreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void ResourceManager::VirtualTransferRemap(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void ResourceManager::VirtualTransferTypeTree(TypeTreeBuilder& transfer)
{
    Transfer(transfer);
}

void ResourceManager::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void ResourceManager::VirtualTransferSafeRead(SafeReadTransfer& transfer)
{
    Transfer(transfer);
}

ResourceRange ResourceManager::GetPathRange(const core::string& path) const
{
    core::string key(path.data(), path.size(), kMemTempAlloc);
    char* text = key.data();
    for (size_t i = 0; i < key.size(); ++i)
    {
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] + ('a' - 'A'));
    }
    return m_Container.equal_range(key);
}

const ResourceManager_Dependency* ResourceManager::FindDependencyRecord(InstanceID id) const
{
    const ResourceManager_Dependency* found =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                         [](const ResourceManager_Dependency& record, InstanceID key)
                         { return record.m_Object.GetInstanceID() < key; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != id)
        return nullptr;
    return found;
}

void ResourceManager::CollectDependencies(InstanceID id, dynamic_array<InstanceID>& visited, bool scriptsOnly)
{
    // Depth-first with an explicit stack, so stored chains of any length cannot exhaust the call
    // stack. An asset enters visited when its record is entered; loads never change the records
    // (nothing writes the manager after its read), so they stay valid while dependencies load.
    struct Position
    {
        const ResourceManager_Dependency* record;
        size_t next;
    };
    dynamic_array<Position> stack(kMemTempAlloc);
    const auto enter = [&](InstanceID asset)
    {
        if (const ResourceManager_Dependency* record = FindDependencyRecord(asset))
        {
            visited.push_back(asset);
            stack.push_back(Position{record, 0});
        }
    };
    enter(id);
    while (!stack.empty())
    {
        Position& top = stack.back();
        if (top.next == top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const InstanceID dependency = top.record->m_Dependencies[top.next++].GetInstanceID();
        if (dependency == 0)
            continue;
        bool load = true;
        if (scriptsOnly)
        {
            const TypeInfo* type = GetStoredOrLiveType(dependency);
            load = type != nullptr && type->classID == kMonoScriptClassID;
        }
        if (load && !IsInMemory(dependency))
            LoadPersistentObject(dependency);
        if (!Contains(visited, dependency))
            enter(dependency);
    }
}

void ResourceManager::PreloadDependencies(InstanceID id)
{
    dynamic_array<InstanceID> visited(kMemTempAlloc);
    CollectDependencies(id, visited, true);
    visited.clear();
    CollectDependencies(id, visited, false);
}

void ResourceManager::GetDependencies(InstanceID id, dynamic_array<InstanceID>& out) const
{
    // Depth-first with an explicit stack, so stored chains of any length cannot exhaust the call
    // stack; each entry is a record and the position of its next dependency.
    if (Contains(out, id))
        return;
    out.push_back(id);
    struct Position
    {
        const ResourceManager_Dependency* record;
        size_t next;
    };
    dynamic_array<Position> stack(kMemTempAlloc);
    if (const ResourceManager_Dependency* record = FindDependencyRecord(id))
        stack.push_back(Position{record, 0});
    while (!stack.empty())
    {
        Position& top = stack.back();
        if (top.next == top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const InstanceID dependency = top.record->m_Dependencies[top.next++].GetInstanceID();
        if (Contains(out, dependency))
            continue;
        out.push_back(dependency);
        if (const ResourceManager_Dependency* record = FindDependencyRecord(dependency))
            stack.push_back(Position{record, 0});
    }
}

const TypeAttribute* ResourceManager::GetClassAttributes(std::uint64_t* count)
{
    s_ClassAttributes[0] = TypeAttribute{GetNoReferenceTraversalAttributeType(), &s_AttributePresent};
    if (count != nullptr)
        *count = 1;
    return s_ClassAttributes;
}

ResourceManager* GetResourceManager()
{
    return GetManagerOfTypeFromContext<ResourceManager>(kResourceManagerIndex);
}

void ResourceManager::ClearDependentAssets()
{
    m_DependentAssets.clear();
}

bool RegisterResourceManagerFactory()
{
    // The unused-asset walk must not follow the container's references: what the resource manager
    // lists is only reachable when something else references it.
    std::uint64_t attributeCount = 0;
    const TypeAttribute* attributes = ResourceManager::GetClassAttributes(&attributeCount);
    return AttachCoreClassAttributes(kResourceManagerClassID, attributes, attributeCount) &&
           AttachCoreClassFactory(kResourceManagerClassID, &ProduceClassObject<ResourceManager>,
                                  static_cast<std::int32_t>(sizeof(ResourceManager)));
}
