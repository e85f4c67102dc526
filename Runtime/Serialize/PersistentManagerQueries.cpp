// PersistentObjectManager: what files hold and what instance IDs stand for, without loading.

#include <algorithm>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"

const TypeInfo*
PersistentObjectManager::GetSerializedTypeOfIdentifier(const SerializedObjectIdentifier& identifier)
{
    const int index = identifier.serializedFileIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size())
        return nullptr;
    SerializedFile* file = LoadStream(index).stream;
    return file != nullptr ? file->GetObjectType(identifier.localIdentifierInFile) : nullptr;
}

void PersistentObjectManager::GetSerializedTypeAndIdentifier(InstanceID id, const TypeInfo*& outType,
                                                             SerializedObjectIdentifier& outIdentifier)
{
    outType = nullptr;
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(id, outIdentifier))
        outType = GetSerializedTypeOfIdentifier(outIdentifier);
}

const TypeInfo* PersistentObjectManager::GetSerializedType(InstanceID id)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const TypeInfo* type;
    SerializedObjectIdentifier identifier;
    GetSerializedTypeAndIdentifier(id, type, identifier);
    return type;
}

const TypeInfo* PersistentObjectManager::GetSerializedTypeInFile(const core::string& path,
                                                                 std::int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = PathNameToIndex(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    return GetSerializedTypeOfIdentifier(identifier);
}

void PersistentObjectManager::GetSerializedTypes(const dynamic_array<InstanceID>& ids,
                                                 dynamic_array<const TypeInfo*>& outTypes)
{
    Mutex::AutoLock lock(m_StreamMutex);
    outTypes.reserve(outTypes.size() + ids.size());
    for (InstanceID id : ids)
    {
        const TypeInfo* type;
        SerializedObjectIdentifier identifier;
        GetSerializedTypeAndIdentifier(id, type, identifier);
        outTypes.push_back(type);
    }
}

void PersistentObjectManager::GetSerializedTypesAndIdentifiers(
    const dynamic_array<InstanceID>& ids, dynamic_array<const TypeInfo*>& outTypes,
    dynamic_array<SerializedObjectIdentifier>& outIdentifiers)
{
    Mutex::AutoLock lock(m_StreamMutex);
    outTypes.reserve(outTypes.size() + ids.size());
    outIdentifiers.reserve(outIdentifiers.size() + ids.size());
    for (InstanceID id : ids)
    {
        const TypeInfo* type;
        SerializedObjectIdentifier identifier;
        GetSerializedTypeAndIdentifier(id, type, identifier);
        outTypes.push_back(type);
        outIdentifiers.push_back(identifier);
    }
}

const TypeInfo* PersistentObjectManager::GetTypeOfInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        InstanceIdMap::AutoLock idLock;
        const InstanceIdMap::iterator live = map->Find(id);
        if (live != map->end() && live->value != nullptr)
        {
            const std::uint32_t typeIndex = live->value->GetCachedTypeIndex();
            const RuntimeTypeArray& types = GetRuntimeTypes();
            return typeIndex < types.count ? types.types[typeIndex] : live->value->GetTypeInfo();
        }
    }
    const TypeInfo* type = GetSerializedType(id);
    return type != nullptr && type->factory != nullptr ? type : nullptr;
}

ClassID PersistentObjectManager::GetClassIDOfInstanceID(InstanceID id)
{
    const TypeInfo* type = GetTypeOfInstanceID(id);
    return type != nullptr ? type->classID : -1;
}

void PersistentObjectManager::GetLocalIDsAndTypesOfFile(const core::string& path,
                                                        dynamic_array<std::int64_t>& outLocalIDs,
                                                        dynamic_array<const TypeInfo*>& outTypes)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const int index = PathNameToIndex(path, true);
    if (index < 0)
        return;
    const StreamSlot& slot = LoadStream(index);
    if (slot.stream == nullptr)
        return;
    dynamic_array<std::int64_t> all(kMemTempAlloc);
    slot.stream->CollectLocalIDs(all);
    outLocalIDs.reserve(outLocalIDs.size() + all.size());
    outTypes.reserve(outTypes.size() + all.size());
    for (std::int64_t localIdentifier : all)
    {
        if (slot.IsDestroyed(localIdentifier))
            continue;
        outLocalIDs.push_back(localIdentifier);
        outTypes.push_back(slot.stream->GetObjectType(localIdentifier));
    }
}

void PersistentObjectManager::GetLocalIDsOfStream(int index, dynamic_array<std::int64_t>& localIDs)
{
    if (index < 0)
        return;
    const StreamSlot& slot = LoadStream(index);
    if (slot.stream == nullptr)
        return;
    slot.stream->CollectLocalIDs(localIDs);
    if (slot.destroyedObjects == nullptr || slot.destroyedObjects->empty())
        return;
    std::int64_t* const kept = std::remove_if(
        localIDs.begin(), localIDs.end(), [&slot](std::int64_t local) { return slot.IsDestroyed(local); });
    localIDs.erase(kept, localIDs.end());
}

void PersistentObjectManager::GetLocalIDsOfFile(const core::string& path,
                                                dynamic_array<std::int64_t>& localIDs)
{
    Mutex::AutoLock lock(m_StreamMutex);
    GetLocalIDsOfStream(PathNameToIndex(path, true), localIDs);
}

void PersistentObjectManager::GetInstanceIDsOfStream(int index, InstanceIDSet& out)
{
    if (index < 0)
        return;
    dynamic_array<std::int64_t> localIDs(kMemTempAlloc);
    GetLocalIDsOfStream(index, localIDs);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = index;
    for (std::int64_t localIdentifier : localIDs)
    {
        identifier.localIdentifierInFile = localIdentifier;
        const InstanceID id = m_Remapper->SerializedObjectIdentifierToInstanceID(identifier);
        if (id != 0)
            out.insert(id);
    }
    m_Remapper->GetLoadedInstanceIDsOfFile(index, out);
}

void PersistentObjectManager::GetInstanceIDsOfFile(const core::string& path, InstanceIDSet& out)
{
    Mutex::AutoLock lock(m_StreamMutex);
    GetInstanceIDsOfStream(PathNameToIndex(path, true), out);
}

void PersistentObjectManager::GetSortedInstanceIDsOfFile(const core::string& path,
                                                         dynamic_array<InstanceID>& out)
{
    InstanceIDSet ids;
    GetInstanceIDsOfFile(path, ids);
    out.clear();
    out.reserve(ids.size());
    for (InstanceID id : ids)
        out.push_back(id);
}

int PersistentObjectManager::CountInstanceIDsOfFile(const core::string& path)
{
    InstanceIDSet ids;
    GetInstanceIDsOfFile(path, ids);
    return static_cast<int>(ids.size());
}

core::string GetLoadErrorText(PersistentObjectManager& manager, const core::string& path)
{
    // The scene loader asks before it takes the stream lock; opening the stream needs it.
    manager.Lock();
    const int index = manager.PathNameToIndex(path, true);
    const std::int32_t openResult =
        index < 0 ? kSerializedFileOpenInvalid : manager.LoadStream(index).openResult;
    manager.Unlock();
    if (openResult == kSerializedFileOpenInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
    if (openResult == kSerializedFileOpenTooNew)
        return FormatString(
            "Failed to load '%s' because its serialized file version is higher than what this "
            "version of Moxel supports.",
            path.c_str());
    return core::string(kMemString);
}
