#pragma once
// The preload operation of an asynchronous scene unload: nothing runs on the preload thread; its
// main-thread completion unloads and removes the scene named by the stored handle when the scene
// still exists. It holds no reference on the scene record.

#include "Runtime/Assets/PreloadOperation.h"

class RuntimeScene;

class UnloadSceneOperation : public PreloadOperation
{
public:
    UnloadSceneOperation(MemLabelIdentifier label, const RuntimeScene& scene);

    void RunOnPreloadThread() override {}
    void CompleteOnMainThread() override;

    int GetSceneHandle() const { return m_SceneHandle; }

protected:
    ~UnloadSceneOperation() override = default;

private:
    // 0 once handled.
    int m_SceneHandle;
};
