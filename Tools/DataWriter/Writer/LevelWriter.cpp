#include "Tools/DataWriter/Writer/LevelWriter.h"

#include "Runtime/Assets/PreloadData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataWriter/Writer/FileObjectMapping.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

LevelWriter::LevelWriter(const core::string& levelPath, const core::string& sharedAssetsPath)
    : m_LevelPath(levelPath), m_SharedAssetsPath(sharedAssetsPath), m_LevelIndex(PersistentFileIndexOf(levelPath)),
      m_SharedAssetsIndex(PersistentFileIndexOf(sharedAssetsPath)), m_LevelObjects(kMemSerialization),
      m_SharedAssets(kMemSerialization)
{
}

LevelWriter::~LevelWriter()
{
    UnmapAll();
}

void LevelWriter::UnmapAll()
{
    if (GetPersistentObjectManager() == nullptr)
        return;
    for (const Entry& entry : m_LevelObjects)
        UnmapObjectFromFile(entry.instanceID);
    for (const Entry& entry : m_SharedAssets)
        UnmapObjectFromFile(entry.instanceID);
    m_LevelObjects.clear();
    m_SharedAssets.clear();
}

bool LevelWriter::IsAdded(const Object& object) const
{
    for (const dynamic_array<Entry>* entries : {&m_LevelObjects, &m_SharedAssets})
    {
        for (const Entry& entry : *entries)
        {
            if (entry.object == &object)
                return true;
        }
    }
    return false;
}

bool LevelWriter::Add(Object& object, int fileIndex, dynamic_array<Entry>& entries)
{
    if (fileIndex < 0)
    {
        ErrorString("The level writer needs a persistent manager that knows its files.");
        return false;
    }
    if (IsAdded(object))
    {
        ErrorString(FormatString("The object %d is written once only.", object.GetInstanceID()).c_str());
        return false;
    }
    // Identifiers from 1, the shared assets' from 2: their PreloadData is 1.
    const std::int64_t first = &entries == &m_SharedAssets ? kPreloadDataLocalID + 1 : 1;
    const std::int64_t localIdentifier = first + static_cast<std::int64_t>(entries.size());
    MapObjectIntoFile(object.GetInstanceID(), fileIndex, localIdentifier);
    entries.push_back(Entry{&object, object.GetInstanceID(), localIdentifier});
    return true;
}

bool LevelWriter::AddGameObjectHierarchy(GameObject& root)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectHierarchyObjects(root, 0, objects);
    for (Object* object : objects)
    {
        if (!AddLevelObject(*object))
            return false;
    }
    return true;
}

bool LevelWriter::AddLevelObject(Object& object)
{
    return Add(object, m_LevelIndex, m_LevelObjects);
}

bool LevelWriter::AddSharedAsset(Object& asset)
{
    return Add(asset, m_SharedAssetsIndex, m_SharedAssets);
}

bool LevelWriter::Write(const core::string& levelFile, const core::string& sharedAssetsFile)
{
    PreloadData* preload =
        static_cast<PreloadData*>(ProduceObject(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (preload == nullptr)
    {
        ErrorString("The level writer could not make the scene's PreloadData.");
        return false;
    }
    for (const Entry& entry : m_SharedAssets)
        preload->m_Assets.push_back(PPtr<Object>(entry.object->GetInstanceID()));
    MapObjectIntoFile(preload->GetInstanceID(), m_SharedAssetsIndex, kPreloadDataLocalID);

    SerializedFileWriter level(m_LevelPath);
    SerializedFileWriter shared(m_SharedAssetsPath);
    bool added = shared.AddObject(*preload, kPreloadDataLocalID);
    for (const Entry& entry : m_LevelObjects)
        added = level.AddObject(*entry.object, entry.localIdentifier) && added;
    for (const Entry& entry : m_SharedAssets)
        added = shared.AddObject(*entry.object, entry.localIdentifier) && added;
    const bool written = added && level.WriteToFile(levelFile) && shared.WriteToFile(sharedAssetsFile);

    UnmapObjectFromFile(preload->GetInstanceID());
    DeleteObject(preload);
    UnmapAll();
    return written;
}
