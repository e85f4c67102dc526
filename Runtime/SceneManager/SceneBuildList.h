#pragma once
// What the scene manager needs of the build settings: the list of scenes built into the player,
// their level files and the lookup of a scene by name or path. The player installs its build
// settings behind this interface at start-up; without it the build holds no scenes. Main thread.

#include "Runtime/Core/Containers/String.h"

class SceneBuildList
{
public:
    virtual ~SceneBuildList() = default;

    virtual int GetSceneCount() const = 0;
    // The asset path of the scene at index ("Assets/....moxel"); index lies in 0 to count - 1.
    virtual core::string GetScenePathAt(int index) const = 0;
    // The level file of the scene at index ("level%d").
    virtual core::string GetLevelFileAt(int index) const = 0;
    // The index of the scene named or pathed so (names ignore case), -1 when none.
    virtual int GetSceneIndex(const core::string& nameOrPath) const = 0;
    // A scene name as the asset path the build lists it under.
    virtual core::string ConvertSceneNameToPath(const core::string& name) const = 0;
};

// Null uninstalls; the previous one is returned.
const SceneBuildList* SetSceneBuildList(const SceneBuildList* list);
const SceneBuildList* GetSceneBuildList();
