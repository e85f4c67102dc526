// PersistentObjectManager: reading whole files and lists of objects on the loading thread, and
// handing what was read to the main thread.

#include <algorithm>
#include <climits>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    if (target != nullptr)
        *target = total == 0.0f ? 1.0f : weight * done / total;
}

void LoadProgress::CallCallbacks(Object* object) const
{
    for (const Callback& callback : callbacks)
        callback.function(object, callback.userData);
}

bool PersistentObjectManager::AssignRangeInstanceIDs(int index, const std::int64_t* localIDs, InstanceID* ids,
                                                     int count)
{
    std::int64_t highest = 0;
    for (int j = 0; j < count; ++j)
        highest = std::max(highest, localIDs[j]);
    // Computed IDs must stay positive 32-bit values; a file whose identifiers are too large for
    // that gets stored IDs instead.
    InstanceID first = 0;
    InstanceID last = 0;
    if (highest > INT32_MAX / 2 ||
        !m_Remapper->AllocateInstanceIDRange(static_cast<std::uint32_t>(highest), index, first, last))
        return false;
    m_Remapper->SerializedObjectIdentifiersToInstanceIDs(index, localIDs, count, ids);
    // Negative identifiers lie outside the range: the remapper gives them stored IDs, which may
    // belong to objects that are loaded already.
    bool outsideRange = false;
    for (int j = 0; j < count; ++j)
        outsideRange |= localIDs[j] < 0;
    if (outsideRange)
        FilterLoadedInstanceIDs(ids, count);
    return true;
}

void PersistentObjectManager::ReadFileObjects(SerializedFile& file, int index, const std::int64_t* localIDs,
                                              const InstanceID* ids, int count, bool persistent,
                                              LoadProgress& progress)
{
    m_ActiveReadFile = index;
    {
        Mutex::AutoLock lock(m_ActivationMutex);
        m_Activations.Reserve(static_cast<std::size_t>(count));
    }
    for (int j = 0; j < count && !IsLoadingStopped(); ++j)
    {
        progress.Step();
        if (ids[j] == 0 || m_Streams[index].IsDestroyed(localIDs[j]))
            continue;
        std::size_t position = 0;
        const InstanceID upcoming = j + 1 < count ? ids[j + 1] : 0;
        Object* object = GetOrProduceActivation(file, index, localIDs[j], ids[j], true, position, upcoming);
        if (object == nullptr)
            continue;
        file.ReadObject(localIDs[j], 1, persistent, nullptr, nullptr, *object);
        CompleteActivationAt(ids[j], position);
        progress.CallCallbacks(object);
    }
    m_ActiveReadFile = -1;
}

bool PersistentObjectManager::LoadFileThreaded(const core::string& path, const std::int64_t* localIDs,
                                               InstanceID* outIDs, int count, bool useIDRange,
                                               LoadProgress& progress)
{
    Mutex::AutoLock streamLock(m_StreamMutex);
    const int index = PathNameToIndex(path, true);
    if (index < 0)
        return true;
    SerializedFile* file = LoadStream(index).stream;
    if (file == nullptr)
        return true;

    dynamic_array<std::int64_t> fileLocalIDs(kMemTempAlloc);
    dynamic_array<InstanceID> fileIDs(kMemTempAlloc);
    if (count < 0)
    {
        GetLocalIDsOfStream(index, fileLocalIDs);
        count = static_cast<int>(fileLocalIDs.size());
        progress.total += static_cast<float>(count);
        fileIDs.resize(fileLocalIDs.size(), 0);
        localIDs = fileLocalIDs.data();
        outIDs = fileIDs.data();
    }
    else if (outIDs == nullptr)
    {
        fileIDs.resize(static_cast<size_t>(count), 0);
        outIDs = fileIDs.data();
    }

    bool rangeActive = false;
    if (useIDRange && count > 0)
        rangeActive = AssignRangeInstanceIDs(index, localIDs, outIDs, count);
    if (!rangeActive && count > 0)
    {
        m_Remapper->SerializedObjectIdentifiersToInstanceIDs(index, localIDs, count, outIDs);
        FilterLoadedInstanceIDs(outIDs, count);
    }

    if (count > 0)
        ReadFileObjects(*file, index, localIDs, outIDs, count, !rangeActive, progress);
    // References the reads made into objects not loaded yet were handed out as placeholders: read
    // them now, while the range still maps this file's IDs.
    LoadRemainingActivations();
    if (rangeActive)
        m_Remapper->ClearInstanceIDRange();
    return false;
}

bool PersistentObjectManager::LoadFileCompletely(const core::string& path)
{
    Mutex::AutoLock streamLock(m_StreamMutex);
    LoadProgress progress;
    const bool failed = LoadFileThreaded(path, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return failed;
}

void PersistentObjectManager::LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock streamLock(m_StreamMutex);
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    pending.assign(ids, ids + count);
    FilterLoadedInstanceIDs(pending.data(), count);

    for (int i = 0; i < count && !IsLoadingStopped(); ++i)
    {
        progress.Step();
        const InstanceID id = pending[i];
        SerializedObjectIdentifier identifier;
        if (id == 0 || !m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
            continue;
        SerializedFile* file =
            GetFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
        if (file == nullptr)
            continue;
        std::size_t position = 0;
        Object* object = GetOrProduceActivation(*file, identifier.serializedFileIndex,
                                                identifier.localIdentifierInFile, id, true, position);
        if (object == nullptr)
            continue;
        m_ActiveReadFile = identifier.serializedFileIndex;
        file->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, *object);
        CompleteActivationAt(id, position);
        m_ActiveReadFile = -1;
        progress.CallCallbacks(object);
    }
    LoadRemainingActivations();
}

void PersistentObjectManager::CompleteActivation(InstanceID id)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    if (ActivationRecord* record = m_Activations.Find(id))
    {
        record->object->AwakeFromLoadThreaded();
        record->completed = true;
    }
}

void PersistentObjectManager::CompleteActivationAt(InstanceID id, std::size_t position)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    if (ActivationRecord* record = m_Activations.FindNear(id, position))
    {
        record->object->AwakeFromLoadThreaded();
        record->completed = true;
    }
}

void PersistentObjectManager::FilterLoadedInstanceIDs(InstanceID* ids, int count)
{
    if (count <= 0)
        return;
    {
        Mutex::AutoLock lock(m_ActivationMutex);
        if (!m_Activations.IsEmpty())
        {
            for (int i = 0; i < count; ++i)
            {
                if (ids[i] != 0 && m_Activations.Find(ids[i]) != nullptr)
                    ids[i] = 0;
            }
        }
    }
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return;
    InstanceIdMap::AutoLock idLock;
    constexpr int kPrefetchDistance = 8;
    for (int i = 0; i < count; ++i)
    {
        if (i + kPrefetchDistance < count)
            map->Prefetch(ids[i + kPrefetchDistance]);
        if (ids[i] != 0 && map->Find(ids[i]) != map->end())
            ids[i] = 0;
    }
}

void PersistentObjectManager::HandOverActivations(dynamic_array<InstanceID>& out)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_ActivationMutex);
        queue.Reserve(static_cast<std::uint32_t>(m_Activations.GetLiveCount()));
        m_Activations.ForEach(
            [&queue](const ActivationRecord& record)
            {
                if (record.object != nullptr)
                    queue.Add(record.object);
            });
    }
    for (int bucket = 0; bucket < LoadedObjectAwakeQueue::kBucketCount; ++bucket)
    {
        queue.SortBucketByInstanceID(bucket);
        for (const LoadedObjectAwakeQueue::Item& item : queue.GetBucket(bucket))
            out.push_back(item.instanceID);
    }
}

void PersistentObjectManager::ExtractActivations(const InstanceID* ids, int count,
                                                 LoadedObjectAwakeQueue& queue)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    queue.Reserve(static_cast<std::uint32_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        ActivationRecord* record = m_Activations.Find(ids[i]);
        if (record == nullptr)
            continue;
        if (record->object != nullptr)
            queue.Add(record->object);
        m_Activations.Erase(record);
    }
}
