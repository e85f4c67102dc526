// PersistentObjectManager: turning instance IDs into live objects read from their files.

#include <algorithm>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"

SerializedFile* PersistentObjectManager::GetFileIfObjectAvailable(int index, std::int64_t localIdentifier)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size())
        return nullptr;
    StreamSlot& slot = LoadStream(index);
    if (slot.stream == nullptr || !slot.stream->HasObject(localIdentifier) ||
        slot.IsDestroyed(localIdentifier))
        return nullptr;
    return slot.stream;
}

Object* PersistentObjectManager::ProduceObjectFromFile(SerializedFile& file, int index,
                                                       std::int64_t localIdentifier, InstanceID id)
{
    const TypeInfo* type = nullptr;
    FileReference script{-1, 0};
    MemLabelIdentifier label = kMemBaseObject;
    if (!file.GetObjectInfo(localIdentifier, &type, &script, &label))
        return nullptr;
    Object* object = ProduceObject(type, id, label, kCreateObjectUnregistered);
    if (object == nullptr)
    {
        if (type != nullptr)
            ErrorString(FormatString("Could not produce class with ID %d.", type->classID).c_str());
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    // Most objects name no script: the behaviour class (a search of the core classes) is looked up
    // only for those that do.
    if (script.m_PathID == 0)
        return object;
    const TypeInfo* behaviourType = GetScriptBehaviourType();
    if (behaviourType != nullptr && object->IsDerivedFrom(behaviourType))
        BindProducedBehaviourScript(*object, index, script);
    return object;
}

void PersistentObjectManager::BindProducedBehaviourScript(Object& behaviour, int index,
                                                          const FileReference& script)
{
    InstanceID scriptID = 0;
    FileReferenceToInstanceIDInFile(index, script, scriptID);
    Object* found = FindActivationObject(scriptID);
    if (found == nullptr && scriptID != 0)
    {
        if (InstanceIdMap* map = GetInstanceIdMap())
        {
            InstanceIdMap::AutoLock idLock;
            const InstanceIdMap::iterator live = map->Find(scriptID);
            if (live != map->end())
                found = live->value;
        }
    }
    BindProducedScriptBehaviourScript(static_cast<Component&>(behaviour), scriptID, found);
}

Object* PersistentObjectManager::GetOrProduceActivation(SerializedFile& file, int index,
                                                        std::int64_t localIdentifier, InstanceID id,
                                                        bool readRequested, std::size_t& position,
                                                        InstanceID upcomingID)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    if (upcomingID != 0)
        m_Activations.Prefetch(upcomingID);
    if (ActivationRecord* record = m_Activations.Find(id))
    {
        if (readRequested)
            record->readRequested = true;
        position = m_Activations.PositionOf(record);
        return record->object;
    }
    Object* object = ProduceObjectFromFile(file, index, localIdentifier, id);
    if (object == nullptr)
        return nullptr;
    ActivationRecord record;
    record.instanceID = id;
    record.object = object;
    record.readRequested = readRequested;
    // Producing may have added records (a constructor dereferencing a reference); this one goes in
    // after them.
    if (m_Activations.Insert(record, position) != nullptr)
        return object;
    // Out of memory for the record: nothing else knows the object.
    Object::DestructAndFree(object);
    return nullptr;
}

Object* PersistentObjectManager::ReadPersistentObject(InstanceID id)
{
    Mutex::AutoLock streamLock(m_StreamMutex);
    {
        Mutex::AutoLock lock(m_ActivationMutex);
        const ActivationRecord* record = m_Activations.Find(id);
        if (record != nullptr && record->readRequested)
            return record->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return nullptr;
    SerializedFile* file =
        GetFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    std::size_t position = 0;
    Object* object = GetOrProduceActivation(*file, identifier.serializedFileIndex,
                                            identifier.localIdentifierInFile, id, true, position);
    if (object == nullptr)
        return nullptr;

    m_ActiveReadFile = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, *object);
    m_ActiveReadFile = -1;

    CompleteActivationAt(id, position);
    return object;
}

Object* PersistentObjectManager::LoadObject(InstanceID id)
{
    // A second object of a live ID could never enter the map; the live one is the answer.
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        InstanceIdMap::AutoLock idLock;
        const InstanceIdMap::iterator live = map->Find(id);
        if (live != map->end() && live->value != nullptr)
            return live->value;
    }
    m_ActivationMutex.Lock();
    if (Object* integrated = IntegrateThreadedObject(id))
        return integrated;

    Mutex::AutoLock streamLock(m_StreamMutex);
    if (m_ActiveReadFile != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadPersistentObject(id);
    if (object != nullptr)
        IntegratePendingActivations();
    return object;
}

Object* PersistentObjectManager::IntegrateThreadedObject(InstanceID id)
{
    ActivationRecord* record = m_Activations.Find(id);
    if (record == nullptr || !record->completed)
    {
        m_ActivationMutex.Unlock();
        return nullptr;
    }
    Object* object = record->object;
    m_Activations.Erase(record);
    Object::RegisterInstanceID(object);
    m_ActivationMutex.Unlock();
    CallAwakeFromLoad(object, kDidLoadFromDisk);
    return object;
}

void PersistentObjectManager::IntegrateAllThreadedObjects()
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
        m_Activations.Clear();
    }
    queue.RegisterInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
}

void PersistentObjectManager::LoadRemainingActivations()
{
    dynamic_array<InstanceID> placeholders(kMemTempAlloc);
    placeholders.reserve(100);
    while (!IsLoadingStopped())
    {
        placeholders.clear();
        {
            Mutex::AutoLock lock(m_ActivationMutex);
            m_Activations.ForEach(
                [&placeholders](const ActivationRecord& record)
                {
                    if (!record.readRequested)
                        placeholders.push_back(record.instanceID);
                });
        }
        if (placeholders.empty())
            return;
        // In ascending ID order, whatever order the references were met in.
        std::sort(placeholders.begin(), placeholders.end());
        for (InstanceID id : placeholders)
        {
            if (IsLoadingStopped())
                break;
            ReadPersistentObject(id);
        }
        // A placeholder whose read found nothing any more (its file or entry went) is integrated as
        // it is rather than collected again forever.
        Mutex::AutoLock lock(m_ActivationMutex);
        for (InstanceID id : placeholders)
        {
            if (ActivationRecord* record = m_Activations.Find(id))
                record->readRequested = true;
        }
    }
}

bool PersistentObjectManager::HasPendingActivations()
{
    Mutex::AutoLock lock(m_ActivationMutex);
    return !m_Activations.IsEmpty();
}

void PersistentObjectManager::IntegratePendingActivations()
{
    // The stream lock first, as everywhere: the placeholder reads need it.
    Mutex::AutoLock streamLock(m_StreamMutex);
    while (HasPendingActivations())
    {
        LoadRemainingActivations();
        IntegrateAllThreadedObjects();
    }
}

Object* PersistentObjectManager::InstanceIDToObjectThreaded(InstanceID id)
{
    // The stream lock before the activation lock, the order every other path takes.
    Mutex::AutoLock streamLock(m_StreamMutex);
    Mutex::AutoLock lock(m_ActivationMutex);
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        InstanceIdMap::AutoLock idLock;
        const InstanceIdMap::iterator live = map->Find(id);
        if (live != map->end() && live->value != nullptr)
            return live->value;
    }
    if (const ActivationRecord* record = m_Activations.Find(id))
        return record->object;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return nullptr;
    SerializedFile* file =
        GetFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    std::size_t position = 0;
    return GetOrProduceActivation(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, id,
                                  false, position);
}

Object* PersistentObjectManager::FindActivationObject(InstanceID id)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    const ActivationRecord* record = m_Activations.Find(id);
    return record != nullptr ? record->object : nullptr;
}

Object* PersistentObjectManager::FindCompletedActivationObject(InstanceID id)
{
    Mutex::AutoLock lock(m_ActivationMutex);
    const ActivationRecord* record = m_Activations.Find(id);
    return record != nullptr && record->completed ? record->object : nullptr;
}

bool PersistentObjectManager::IsObjectAvailableOnDisk(InstanceID id)
{
    Mutex::AutoLock streamLock(m_StreamMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
        return false;
    SerializedFile* file =
        GetFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return false;
    const TypeInfo* type = file->GetObjectType(identifier.localIdentifierInFile);
    return type != nullptr && !type->isAbstract;
}

void PersistentObjectManager::MakeObjectUnpersistent(InstanceID id, bool recordAsDestroyed)
{
    Object* live = nullptr;
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        InstanceIdMap::AutoLock idLock;
        const InstanceIdMap::iterator found = map->Find(id);
        if (found != map->end())
            live = found->value;
    }
    if (live != nullptr && !live->IsPersistent())
        return;
    {
        Mutex::AutoLock streamLock(m_StreamMutex);
        if (recordAsDestroyed)
            RecordDestroyedObject(id);
        m_Remapper->RemoveInstanceID(id);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}

bool PersistentObjectManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock streamLock(m_StreamMutex);
    const InstanceID id = object.GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", id);
        return false;
    }
    SerializedFile* file =
        GetFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", id);
        return false;
    }
    m_ActiveReadFile = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, object);
    object.AwakeFromLoadThreaded();
    m_ActiveReadFile = -1;
    CallAwakeFromLoad(&object, kDidLoadFromDisk);
    IntegratePendingActivations();
    return true;
}

void PersistentObjectManager::FreeActivations()
{
    Mutex::AutoLock lock(m_ActivationMutex);
    // Produced and never integrated: nothing else knows these objects.
    m_Activations.ForEach(
        [](const ActivationRecord& record)
        {
            if (record.object != nullptr)
                Object::DestructAndFree(record.object);
        });
    m_Activations.Clear();
}
