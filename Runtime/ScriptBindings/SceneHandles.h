#pragma once
// What the scene natives share: a script's Scene value is the scene record's handle (0 names no
// scene), resolved through the scene manager, which also finds the DontDestroyOnLoad scene. A
// handle whose scene is gone resolves to nothing. Main thread.

#include "Runtime/SceneManager/RuntimeSceneManager.h"

// The scene of that handle; null for 0, for a handle whose scene is gone, or without a manager.
inline RuntimeScene* FindScriptScene(int handle)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (handle == 0 || manager == nullptr)
        return nullptr;
    return manager->GetSceneByHandle(handle);
}

inline int ScriptSceneHandle(const RuntimeScene* scene)
{
    return scene != nullptr ? scene->GetHandle() : 0;
}
