#include "Tools/DataWriter/Writer/FileObjectMapping.h"

#include "Runtime/Serialize/PersistentManager.h"

int PersistentFileIndexOf(const core::string& path)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return -1;
    manager->Lock();
    const int index = manager->PathNameToIndex(path, true);
    manager->Unlock();
    return index;
}

void MapObjectIntoFile(InstanceID id, int fileIndex, std::int64_t localIdentifier)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    manager->Lock();
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = fileIndex;
    identifier.localIdentifierInFile = localIdentifier;
    manager->GetRemapper().SetInstanceIDMapping(id, identifier);
    manager->Unlock();
}

void UnmapObjectFromFile(InstanceID id)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    manager->Lock();
    manager->GetRemapper().RemoveInstanceID(id);
    manager->Unlock();
}
