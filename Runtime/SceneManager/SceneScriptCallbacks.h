#pragma once
// The one seam through which scene events reach the game's scripts: the scripting host installs a
// table whose functions call the managed scene manager's static notifications ("Internal_SceneLoaded",
// "Internal_SceneUnloaded" and "Internal_ActiveSceneChanged") and log a managed exception instead of
// passing it on. Without a table (no scripting runtime) the events reach no script. Scenes are
// passed by handle; 0 stands for no scene. Main thread only.

#include <cstdint>

struct SceneScriptCallbacks
{
    void (*sceneLoaded)(std::int32_t sceneHandle, std::int32_t loadMode);
    void (*sceneUnloaded)(std::int32_t sceneHandle);
    void (*activeSceneChanged)(std::int32_t previousSceneHandle, std::int32_t nextSceneHandle);
};

// Null uninstalls; the previous table is returned.
const SceneScriptCallbacks* SetSceneScriptCallbacks(const SceneScriptCallbacks* callbacks);
const SceneScriptCallbacks* GetSceneScriptCallbacks();
