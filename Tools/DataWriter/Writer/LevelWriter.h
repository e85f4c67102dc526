#pragma once
// LevelWriter writes a scene into the two files the player loads it from: the level file, with the
// scene's game objects (every object of each hierarchy added: game objects, transforms, components)
// and whatever other scene objects are added (per-scene managers, say), and the shared-assets file,
// with the assets the scene uses after a PreloadData at local identifier 1 that lists them.
// Objects are built in memory the usual way; while the writer lives they are known to the
// persistent manager under the two files (so references between them, and from the level to the
// shared assets, are written as file references), and the writer forgets that again when it goes.
// The paths are the names the persistent manager knows the files by, relative to the data folder
// when the level is to be found there. One thread uses a writer; the objects stay the caller's.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class GameObject;

class LevelWriter
{
public:
    // The local identifier of the shared-assets file's PreloadData.
    static constexpr std::int64_t kPreloadDataLocalID = 1;

    LevelWriter(const core::string& levelPath, const core::string& sharedAssetsPath);
    ~LevelWriter();
    LevelWriter(const LevelWriter&) = delete;
    LevelWriter& operator=(const LevelWriter&) = delete;

    // The game object with everything below it, in hierarchy order. False when an object of it was
    // added already.
    bool AddGameObjectHierarchy(GameObject& root);
    // One more object of the level file.
    bool AddLevelObject(Object& object);
    // An asset of the shared-assets file, listed by its PreloadData.
    bool AddSharedAsset(Object& asset);

    // Both files, to these places on disk (replacing them); false with an error when either cannot
    // be written.
    bool Write(const core::string& levelFile, const core::string& sharedAssetsFile);

private:
    struct Entry
    {
        Object* object;
        InstanceID instanceID;
        std::int64_t localIdentifier;
    };
    // Forgets the file identities the writer gave; the objects may be gone by then.
    void UnmapAll();
    bool Add(Object& object, int fileIndex, dynamic_array<Entry>& entries);
    bool IsAdded(const Object& object) const;

    core::string m_LevelPath;
    core::string m_SharedAssetsPath;
    int m_LevelIndex;
    int m_SharedAssetsIndex;
    dynamic_array<Entry> m_LevelObjects;
    dynamic_array<Entry> m_SharedAssets;
};
