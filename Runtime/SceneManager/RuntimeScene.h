#pragma once
// Scenes as the object model sees them: each RuntimeScene keeps its root transforms in an intrusive
// circular list threaded through the transforms' own scene-root nodes (a transform is in a list
// exactly while its node is linked, and then names the scene), and a 64-bit culling mask. The
// RuntimeSceneManager knows the active scene and the stack of scenes being loaded, whose top
// receives new root transforms while it loads. Main thread only; nothing here allocates.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Transform.h"

class GameObject;

class RuntimeScene
{
public:
    // Called for the game object of every transform that joins a root list.
    typedef void (*RootGameObjectAddedCallback)(RuntimeScene& scene, GameObject& go);
    static constexpr int kMaxRootAddedCallbacks = 8;
    // The mask game objects carry before any scene gives them its own.
    static constexpr std::uint64_t kDefaultCullingMask = 1ull << 63;

    RuntimeScene() { m_Roots.previous = m_Roots.next = &m_Roots; }
    RuntimeScene(const RuntimeScene&) = delete;
    RuntimeScene& operator=(const RuntimeScene&) = delete;
    // Roots still listed are unlinked, so none keeps a link into a freed scene.
    ~RuntimeScene()
    {
        while (m_Roots.next != &m_Roots)
            RemoveRootTransform(*m_Roots.next->owner);
    }

    std::uint64_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(std::uint64_t mask) { m_CullingMask = mask; }

    // Appends an unlinked transform at the end of the list and names this scene in it, then runs
    // the root-added callbacks with its game object. A transform already in a list is left alone.
    void AddRootTransform(Transform& transform)
    {
        TransformSceneRootNode& node = transform.m_SceneRootNode;
        if (node.IsLinked())
            return;
        node.previous = m_Roots.previous;
        node.next = &m_Roots;
        m_Roots.previous->next = &node;
        m_Roots.previous = &node;
        transform.m_Scene = this;
        if (GameObject* go = transform.GetGameObjectPtr())
        {
            for (int i = 0; i < kMaxRootAddedCallbacks; ++i)
            {
                if (RootGameObjectAddedCallback callback = RootAddedCallbacks()[i])
                    callback(*this, *go);
            }
        }
    }

    // Unlinks the transform from whichever list holds it; the scene it named is forgotten.
    static void RemoveRootTransform(Transform& transform)
    {
        transform.m_SceneRootNode.Unlink();
        transform.m_Scene = nullptr;
    }

    // Counted along the list: a root deleted with its transform unlinks itself.
    std::size_t GetRootCount() const
    {
        std::size_t count = 0;
        for (const TransformSceneRootNode* node = m_Roots.next; node != &m_Roots; node = node->next)
            ++count;
        return count;
    }
    // The first root, or null; NextRoot gives the one after it in list order, null after the last.
    Transform* FirstRoot() const { return m_Roots.next != &m_Roots ? m_Roots.next->owner : nullptr; }
    Transform* NextRoot(const Transform& root) const
    {
        const TransformSceneRootNode* next = root.m_SceneRootNode.next;
        return next != nullptr && next != &m_Roots ? next->owner : nullptr;
    }

    // Null callbacks are refused; false when all slots are taken.
    static bool RegisterRootGameObjectAddedCallback(RootGameObjectAddedCallback callback)
    {
        if (callback == nullptr)
            return false;
        for (int i = 0; i < kMaxRootAddedCallbacks; ++i)
        {
            if (RootAddedCallbacks()[i] == nullptr)
            {
                RootAddedCallbacks()[i] = callback;
                return true;
            }
        }
        return false;
    }
    static void UnregisterRootGameObjectAddedCallback(RootGameObjectAddedCallback callback)
    {
        for (int i = 0; i < kMaxRootAddedCallbacks; ++i)
        {
            if (RootAddedCallbacks()[i] == callback)
                RootAddedCallbacks()[i] = nullptr;
        }
    }

private:
    static RootGameObjectAddedCallback* RootAddedCallbacks()
    {
        static RootGameObjectAddedCallback callbacks[kMaxRootAddedCallbacks] = {};
        return callbacks;
    }

    TransformSceneRootNode m_Roots; // the list's anchor; its owner stays null
    std::uint64_t m_CullingMask = kDefaultCullingMask;
};

class RuntimeSceneManager
{
public:
    static constexpr int kMaxLoadingScenes = 16;

    // The active scene; without one, the scene on top of the loading stack; else null.
    RuntimeScene* GetActiveScene() const
    {
        if (m_ActiveScene != nullptr)
            return m_ActiveScene;
        return GetLoadingScene();
    }
    void SetActiveScene(RuntimeScene* scene) { m_ActiveScene = scene; }

    // The top of the stack of scenes being loaded, or null.
    RuntimeScene* GetLoadingScene() const
    {
        return m_LoadingCount > 0 ? m_LoadingScenes[m_LoadingCount - 1] : nullptr;
    }
    // False when the stack is full.
    bool PushLoadingScene(RuntimeScene* scene)
    {
        if (m_LoadingCount == kMaxLoadingScenes)
            return false;
        m_LoadingScenes[m_LoadingCount++] = scene;
        return true;
    }
    void PopLoadingScene()
    {
        if (m_LoadingCount > 0)
            --m_LoadingCount;
    }
    // Forgets a scene that goes away, as active scene and on the loading stack.
    void ForgetScene(const RuntimeScene* scene)
    {
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
        for (int i = 0; i < m_LoadingCount; ++i)
        {
            if (m_LoadingScenes[i] == scene)
                m_LoadingScenes[i] = nullptr;
        }
    }

private:
    RuntimeScene* m_ActiveScene = nullptr;
    RuntimeScene* m_LoadingScenes[kMaxLoadingScenes] = {};
    int m_LoadingCount = 0;
};

// The process-wide scene manager.
inline RuntimeSceneManager& GetSceneManager()
{
    static RuntimeSceneManager manager;
    return manager;
}
