#include "Runtime/BaseClasses/SceneRootList.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"

namespace
{
NewRootSceneFunction s_NewRootSceneFunction = nullptr;
} // namespace

void TransformSceneRootNode::Unlink()
{
    if (previous != nullptr)
        previous->next = next;
    if (next != nullptr)
        next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

SceneRootList::SceneRootList()
{
    m_Anchor.previous = m_Anchor.next = &m_Anchor;
}

SceneRootList::~SceneRootList()
{
    DetachAllRoots();
}

void SceneRootList::LinkAtEnd(Transform& transform)
{
    TransformSceneRootNode& node = transform.m_SceneRootNode;
    node.previous = m_Anchor.previous;
    node.next = &m_Anchor;
    m_Anchor.previous->next = &node;
    m_Anchor.previous = &node;
    transform.m_Scene = this;
}

void SceneRootList::AddRootTransform(Transform& transform)
{
    if (transform.m_SceneRootNode.IsLinked())
        return;
    LinkAtEnd(transform);
    if (GameObject* go = transform.GetGameObjectPtr())
        GetGlobalCallbackLists().rootAttachedToScene.Invoke(*go);
}

void SceneRootList::RemoveRootTransform(Transform& transform)
{
    transform.m_SceneRootNode.Unlink();
    transform.m_Scene = nullptr;
}

void SceneRootList::DetachAllRoots()
{
    while (m_Anchor.next != &m_Anchor)
        RemoveRootTransform(*m_Anchor.next->owner);
}

void SceneRootList::AppendRootsOf(SceneRootList& source)
{
    if (&source == this)
        return;
    while (source.m_Anchor.next != &source.m_Anchor)
    {
        Transform& root = *source.m_Anchor.next->owner;
        RemoveRootTransform(root);
        LinkAtEnd(root);
    }
}

std::size_t SceneRootList::GetRootCount() const
{
    std::size_t count = 0;
    for (const TransformSceneRootNode* node = m_Anchor.next; node != &m_Anchor; node = node->next)
        ++count;
    return count;
}

Transform* SceneRootList::FirstRoot() const
{
    return m_Anchor.next != &m_Anchor ? m_Anchor.next->owner : nullptr;
}

Transform* SceneRootList::NextRoot(const Transform& root) const
{
    const TransformSceneRootNode* next = root.m_SceneRootNode.next;
    return next != nullptr && next != &m_Anchor ? next->owner : nullptr;
}

void SetNewRootSceneFunction(NewRootSceneFunction function)
{
    s_NewRootSceneFunction = function;
}

SceneRootList* GetSceneForNewRoot(bool loadedFromFile)
{
    return s_NewRootSceneFunction != nullptr ? s_NewRootSceneFunction(loadedFromFile) : nullptr;
}
