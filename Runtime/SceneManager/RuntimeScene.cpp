#include "Runtime/SceneManager/RuntimeScene.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
// The name of a scene path: its last component without the extension.
core::string SceneNameOfPath(const core::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == core::string::npos ? 0 : slash + 1;
    size_t end = path.rfind('.');
    if (end == core::string::npos || end < start)
        end = path.size();
    return core::string(path.data() + start, end - start, kMemString);
}
} // namespace

RuntimeScene* RuntimeScene::Create(InstanceID handle, MemLabelIdentifier label, const core::string& path,
                                   const core::string& sharedAssetsPath, const GUID& guid, int buildIndex)
{
    void* memory = MOXEL_MALLOC_ALIGNED(label, sizeof(RuntimeScene), alignof(RuntimeScene) > 16 ? alignof(RuntimeScene) : 16);
    if (memory == nullptr)
        return nullptr;
    return new (memory) RuntimeScene(handle, label, path, sharedAssetsPath, guid, buildIndex);
}

RuntimeScene::RuntimeScene(InstanceID handle, MemLabelIdentifier label, const core::string& path,
                           const core::string& sharedAssetsPath, const GUID& guid, int buildIndex)
    : m_Label(label), m_RefCount(1), m_Handle(handle), m_Path(kMemString), m_Name(kMemString),
      m_SharedAssetsPath(sharedAssetsPath), m_GUID(), m_BuildIndex(buildIndex),
      m_LoadingState(SceneLoadingState::NotLoaded), m_LevelManagers{0, 0, 0, 0}
{
    SetPathAndGUID(path, guid);
}

void RuntimeScene::Release()
{
    // Release ordering publishes this holder's writes; the last holder acquires them all before the
    // record goes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = m_Label;
    this->~RuntimeScene();
    MOXEL_FREE(label, this);
}

void RuntimeScene::SetPathAndGUID(const core::string& path, const GUID& guid)
{
    m_Path.assign(path.data(), path.size());
    m_Name = SceneNameOfPath(path);
    m_GUID = guid;
}

void RuntimeScene::SetName(const core::string& name)
{
    m_Name.assign(name.data(), name.size());
}

void RuntimeScene::GetRootGameObjects(dynamic_array<GameObject*>& out) const
{
    for (Transform* root = FirstRoot(); root != nullptr; root = NextRoot(*root))
    {
        if (GameObject* go = root->GetGameObjectPtr())
            out.push_back(go);
    }
}

void RuntimeScene::DestroyRootGameObjects()
{
    // The roots are taken by ID from a snapshot: destroying one may destroy or move others, and a
    // destruction the object model refuses (inside physics, animation or validation callbacks)
    // unlinks nothing.
    dynamic_array<InstanceID> roots(kMemTempAlloc);
    for (Transform* root = FirstRoot(); root != nullptr; root = NextRoot(*root))
        roots.push_back(root->GetInstanceID());
    for (const InstanceID id : roots)
    {
        Transform* root = static_cast<Transform*>(InstanceIDToObjectThreadSafe(id, false));
        if (root == nullptr || root->GetScene() != this || !root->IsInSceneRootList())
            continue;
        if (GameObject* go = root->GetGameObjectPtr())
            DestroyObjectChecked(go, false);
        root = static_cast<Transform*>(InstanceIDToObjectThreadSafe(id, false));
        if (root != nullptr && root->IsInSceneRootList() && root->GetScene() == this)
            RemoveRootTransform(*root);
    }
}

RuntimeScene* GetSceneOfTransform(const Transform& transform)
{
    // Every root list of the running engine is a scene record.
    return static_cast<RuntimeScene*>(transform.GetScene());
}
