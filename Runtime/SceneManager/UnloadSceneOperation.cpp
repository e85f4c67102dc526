#include "Runtime/SceneManager/UnloadSceneOperation.h"

#include "Runtime/SceneManager/RuntimeSceneManager.h"

UnloadSceneOperation::UnloadSceneOperation(MemLabelIdentifier label, const RuntimeScene& scene)
    : PreloadOperation(label), m_SceneHandle(scene.GetHandle())
{
}

void UnloadSceneOperation::CompleteOnMainThread()
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    // The record may be gone by now (unloaded or merged meanwhile): then there is nothing to do.
    if (RuntimeScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(m_SceneHandle) : nullptr)
    {
        scenes->UnloadSceneInternal(scene);
        scenes->RemoveScene(scene);
    }
    m_SceneHandle = 0;
    SetProgress(1.0f);
}
