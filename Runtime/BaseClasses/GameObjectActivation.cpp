// GameObject activation: the own active flag, and the pass that walks a subtree after a change,
// recomputing the cached active-in-hierarchy state top-down and handling components bottom-up.
// Components of game objects that became active are queued and woken together with mode 8 after
// the walk; components of game objects that became inactive are told at once during the walk.

#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

namespace
{
// Component callbacks may run code that destroys game objects of the walk: every game object is
// found again by its instance ID before it is touched after such a call. Objects without an ID
// cannot be checked and count as alive.
bool IsStillAlive(InstanceID id, const Object* object)
{
    if (id == 0)
        return true;
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return false;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == object;
}

struct PassFrame
{
    GameObject* gameObject;
    InstanceID id;
    bool active;
    bool changed;
    std::size_t nextChild;
};
} // namespace

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if ((m_ActivationState & kDestroying) != 0)
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.",
                          GetInstanceID());
        return;
    }
    m_IsActive = 1;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int operation)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = 0;
        ActivateAwakeRecursively(operation);
        return;
    }
    m_IsActive = 0;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::SetIsActiveInSubtree(bool active)
{
    // Walked with a stack of its own so that deep trees cannot exhaust the call stack. Nothing is
    // called back, so the order in which the flags are set cannot be seen.
    dynamic_array<GameObject*> pending(kMemTempAlloc);
    if (!pending.push_back(this))
        return;
    const TransformTreeLinks* links = GetTransformTreeLinks();
    while (!pending.empty())
    {
        GameObject* current = pending.back();
        pending.pop_back();
        current->m_IsActive = active ? 1 : 0;
        Component* transform = current->GetTransformComponent();
        if (transform == nullptr)
            continue;
        const std::size_t count = links->getChildCount(*transform);
        for (std::size_t i = 0; i < count; ++i)
        {
            GameObject* child = links->getChildGameObject(*transform, i);
            if (child != nullptr && !pending.push_back(child))
            {
                ErrorStringObject("The active state of the subtree could not be set: out of memory.",
                                  GetInstanceID());
                return;
            }
        }
    }
}

void GameObject::SetActiveRecursively(bool active)
{
    SetIsActiveInSubtree(active);
    ActivateAwakeRecursively(0);
}

void GameObject::ActivateAwakeRecursively(int operation)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
}

void GameObject::TransformParentHasChanged()
{
    if (m_IsActiveCached == kActiveNotComputed)
        return;
    ActivateAwakeRecursively(0);
}

void GameObject::ActivateAwakeRecursivelyInternal(int operation, LoadedObjectAwakeQueue& queue)
{
    // Each frame is one game object whose children are being walked. Entering a game object
    // recomputes its state and sets its guard; leaving it handles its components and clears the
    // guard. The walk keeps its own stack so that deep trees cannot exhaust the call stack.
    dynamic_array<PassFrame> frames(kMemTempAlloc);

    auto enter = [&frames](GameObject* go)
    {
        if ((go->m_ActivationState & kActivationInProgressMask) != 0)
        {
            ErrorStringObject("GameObject is already being activated or deactivated.", go->GetInstanceID());
            return;
        }
        const std::uint8_t old = go->m_IsActiveCached;
        go->m_IsActiveCached = kActiveNotComputed;
        const bool active = go->ComputeActiveInHierarchy();
        // A state that was never computed always counts as a change.
        const bool changed = old == kActiveNotComputed || (old != 0) != active;
        go->m_ActivationState = (go->m_ActivationState & ~kActivationInProgressMask) |
                                (active ? kActivatingChildren : kDeactivatingChildren);
        if (!frames.push_back(PassFrame{go, go->GetInstanceID(), active, changed, 0}))
        {
            ErrorStringObject("The game object could not be activated or deactivated: out of memory.",
                              go->GetInstanceID());
            go->m_ActivationState &= ~kActivationInProgressMask;
        }
    };

    enter(this);
    const TransformTreeLinks* links = GetTransformTreeLinks();
    while (!frames.empty())
    {
        PassFrame& frame = frames.back();
        GameObject* go = frame.gameObject;
        if (!IsStillAlive(frame.id, go))
        {
            frames.pop_back();
            continue;
        }

        Component* transform = go->GetTransformComponent();
        if (transform != nullptr && frame.nextChild < links->getChildCount(*transform))
        {
            GameObject* child = links->getChildGameObject(*transform, frame.nextChild++);
            // May grow the stack and so move frame.
            if (child != nullptr)
                enter(child);
            continue;
        }

        const bool active = frame.active;
        const bool changed = frame.changed;
        const InstanceID id = frame.id;
        frames.pop_back();

        if (changed)
        {
            go->m_ActivationState = (go->m_ActivationState & ~kActivationInProgressMask) |
                                    (active ? kActivatingComponents : kDeactivatingComponents);
            if (active)
            {
                for (std::size_t i = 0; i < go->m_Component.size(); ++i)
                {
                    Component* component = go->m_Component[i].component;
                    if (component == nullptr)
                        continue;
                    component->m_GameObject = go;
                    queue.Add(component);
                }
                go->LinkIntoActiveList();
            }
            else
            {
                bool alive = true;
                for (std::size_t i = 0; i < go->m_Component.size(); ++i)
                {
                    Component* component = go->m_Component[i].component;
                    if (component == nullptr)
                        continue;
                    component->Deactivate(operation);
                    if (!IsStillAlive(id, go))
                    {
                        alive = false;
                        break;
                    }
                }
                if (!alive)
                    continue;
                go->m_ActiveGONode.Unlink();
            }
        }
        go->m_ActivationState &= ~kActivationInProgressMask;
    }
}
