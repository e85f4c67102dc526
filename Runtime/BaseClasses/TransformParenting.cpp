// Re-parenting and sibling order. A move keeps the block storage depth-first: the subtree's nodes
// move inside one hierarchy, into the new father's hierarchy, or into a block of their own. Message
// handlers run before the move ("OnBeforeTransformParentChanged") and after it, and may destroy or
// move any transform, so every transform is found again by instance ID after each delivery and the
// refusals are repeated before the tree is touched. Everything that can fail (growing a block, a
// new block, a longer children list) is done before the first link changes, so a refused or failed
// move leaves the tree as it was.

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Parent, scale, rotation and position.
constexpr int kParentChangedFlags = kParentChanged | kScaleChanged | kRotationChanged | kPositionChanged;

// The transform when the object with its ID is still that transform; objects never given an ID
// count as alive.
Transform* Refind(Transform* transform, InstanceID id)
{
    if (transform == nullptr || id == 0)
        return transform;
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return nullptr;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == transform ? transform : nullptr;
}

InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

bool IsBeingDestroyed(const Transform* transform)
{
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr && go->IsDestroying();
}

bool IsInActivationPass(const Transform* transform)
{
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr && (go->GetActivationState() & GameObject::kActivationInProgressMask) != 0;
}

void DispatchSubtree(TransformHierarchy* hierarchy, std::uint32_t node, std::uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->DispatchSelfAndAllChildren(hierarchy, node, kinds);
}

void DispatchAncestors(TransformHierarchy* hierarchy, std::uint32_t node, std::uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->DispatchSelfAndParents(hierarchy, node, kinds);
}

void QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueChangedHierarchy(hierarchy);
}

void SendChildrenChanged(Transform* transform)
{
    MessageData data = {nullptr, 0, nullptr};
    transform->SendMessageAny(kOnTransformChildrenChanged, data);
}

void Broadcast(Transform* transform, const MessageIdentifier& message)
{
    MessageData data = {nullptr, 0, nullptr};
    transform->BroadcastMessage(message, data);
}

std::uint32_t AllInterestMasks(const TransformHierarchy& h)
{
    return h.positionInterestMask | h.rotationInterestMask | h.scaleInterestMask;
}

bool RemoveFirst(dynamic_array<Transform*>& children, const Transform* child)
{
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        if (children[i] == child)
        {
            children.erase(children.begin() + i);
            return true;
        }
    }
    return false;
}
} // namespace

SceneRootList* Transform::GetScene() const
{
    if (m_SceneRootNode.IsLinked())
        return m_Scene;
    const Transform* root = FindRoot();
    return root != nullptr ? root->m_Scene : nullptr;
}

// Why a move is refused; false when it is. The two activation refusals are reported.
static bool MayChangeParent(Transform& transform, Transform* newParent)
{
    if (IsBeingDestroyed(&transform) || IsBeingDestroyed(newParent))
        return false;
    if (IsInActivationPass(transform.GetParent()) || IsInActivationPass(newParent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          transform.GetInstanceID());
        return false;
    }
    return newParent != &transform && (newParent == nullptr || !newParent->IsChildOf(&transform));
}

bool Transform::SetParent(Transform* newParent, int flags)
{
    if (newParent == m_Father)
        return true;
    if (!MayChangeParent(*this, newParent))
        return false;

    const InstanceID selfID = GetInstanceID();
    const InstanceID newParentID = IDOf(newParent);
    Broadcast(this, kOnBeforeTransformParentChanged);

    // The handlers may have destroyed or moved anything.
    Transform* self = Refind(this, selfID);
    if (self == nullptr || (newParent != nullptr && Refind(newParent, newParentID) == nullptr))
        return false;
    if (newParent == m_Father)
        return true;
    if (!MayChangeParent(*this, newParent))
        return false;

    Transform* oldFather = m_Father;
    if (!EnsureNode() || (newParent != nullptr && !newParent->EnsureNode()))
        return false;
    if ((oldFather == nullptr && m_TransformAccess.index != 0) ||
        (oldFather != nullptr && (m_TransformAccess.hierarchy != oldFather->m_TransformAccess.hierarchy ||
                                  m_TransformAccess.hierarchy->parentIndices[m_TransformAccess.index] !=
                                      static_cast<std::int32_t>(oldFather->m_TransformAccess.index) ||
                                  oldFather->FindChildEntry(this) == oldFather->m_Children.size())))
    {
        ErrorStringObject("The transform is not part of its father's transform hierarchy; it cannot be moved",
                          GetInstanceID());
        return false;
    }

    // Room first: the new father's block, its children list, a block of our own.
    const std::uint32_t count = m_TransformAccess.hierarchy->deepChildCount[m_TransformAccess.index];
    TransformHierarchy* ownBlock = nullptr;
    if (newParent != nullptr)
    {
        if (oldFather == nullptr || newParent->m_TransformAccess.hierarchy != m_TransformAccess.hierarchy)
        {
            newParent->EnsureHierarchyCapacity(count);
            const TransformHierarchy* target = newParent->m_TransformAccess.hierarchy;
            if (target == nullptr || target->capacity - target->deepChildCount[0] < count)
            {
                ErrorStringObject("The transform hierarchy of the new parent could not grow; the transform "
                                  "keeps its parent",
                                  GetInstanceID());
                return false;
            }
        }
        if (!newParent->m_Children.reserve(newParent->m_Children.size() + 1))
        {
            ErrorStringObject("The children list of the new parent could not grow; the transform keeps its "
                              "parent",
                              GetInstanceID());
            return false;
        }
    }
    else
    {
        ownBlock = CreateTransformHierarchy(count, GetMemoryLabel());
        if (ownBlock == nullptr)
            return false;
    }

    const bool keepWorld = (flags & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    // A rectangle keeps its size and world place too; it is measured against the old father.
    RectTransform* rect = keepWorld ? AsExactRectTransform(*this) : nullptr;
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    if (keepWorld)
    {
        GetWorldPositionAndRotation(*m_TransformAccess.hierarchy, m_TransformAccess.index, worldPosition,
                                    worldRotation);
        worldScale = ::GetWorldScaleMatrix(*m_TransformAccess.hierarchy, m_TransformAccess.index);
        if (rect != nullptr)
            rect->GetRectSizeAndWorldPosition(rectWorldPosition, rectSize);
    }
    SceneRootList* oldScene = oldFather != nullptr ? oldFather->GetScene() : nullptr;

    if (oldFather != nullptr)
        RemoveFirst(oldFather->m_Children, this);
    m_Father = newParent;
    const std::uint32_t kind = MoveNodes(oldFather, newParent, count, ownBlock);

    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    const std::uint32_t node = m_TransformAccess.index;
    hierarchy->MarkSubtreeChanged(node, AllInterestMasks(*hierarchy));
    if (keepWorld)
    {
        SetWorldPositionRotationScale(*hierarchy, node, worldPosition, worldRotation, worldScale);
        // Announced with the parent change below.
        if (rect != nullptr)
            rect->RestoreRectSizeAndWorldPosition(rectWorldPosition, rectSize, false);
    }
    QueueHierarchy(hierarchy);

    DispatchSubtree(hierarchy, node, kind);
    if (oldFather != nullptr)
        DispatchAncestors(oldFather->m_TransformAccess.hierarchy, oldFather->m_TransformAccess.index,
                          TransformHierarchyChangeDispatch::kHierarchyChangeChildren);
    if (newParent != nullptr)
        DispatchAncestors(newParent->m_TransformAccess.hierarchy, newParent->m_TransformAccess.index,
                          TransformHierarchyChangeDispatch::kHierarchyChangeChildren);

    const InstanceID oldFatherID = IDOf(oldFather);
    SendTransformChanged(*hierarchy, node, kParentChangedFlags);
    if (Refind(this, selfID) != nullptr && IsAttached())
        GetGameObject().TransformParentHasChanged();
    if (Refind(this, selfID) != nullptr)
        Broadcast(this, kOnTransformParentChanged);
    if (Transform* father = Refind(oldFather, oldFatherID))
        SendChildrenChanged(father);
    if (Transform* father = Refind(newParent, newParentID))
        SendChildrenChanged(father);

    Transform* moved = Refind(this, selfID);
    if (oldFather == nullptr)
    {
        if (moved != nullptr && moved->m_Father != nullptr)
            SceneRootList::RemoveRootTransform(*moved);
        return true;
    }
    if (newParent != nullptr)
        return true;
    if (Transform* father = Refind(oldFather, oldFatherID))
        oldScene = father->GetScene();
    if (oldScene == nullptr)
        oldScene = GetSceneForNewRoot(false);
    // A handler may have given the transform a father again meanwhile.
    if (moved != nullptr && moved->m_Father == nullptr && !moved->IsPersistent() && oldScene != nullptr)
        oldScene->AddRootTransform(*moved);
    return true;
}

std::uint32_t Transform::MoveNodes(Transform* oldFather, Transform* newParent, std::uint32_t count,
                                   TransformHierarchy* ownBlock)
{
    TransformHierarchy& source = *m_TransformAccess.hierarchy;
    const std::uint32_t first = m_TransformAccess.index;
    const std::uint32_t last = GetLastDescendant();

    if (newParent == nullptr)
    {
        // Split off into a block of exactly the subtree's size.
        source.CopySubtreeCompact(first, *ownBlock, 0, false);
        source.UnlinkChain(first, last);
        source.ReleaseChain(first, last);
        source.AddToDeepChildCount(oldFather->m_TransformAccess.index, -static_cast<std::int32_t>(count));
        RebindTransforms(*ownBlock, 0);
        return TransformHierarchyChangeDispatch::kHierarchyChangeStorage |
               TransformHierarchyChangeDispatch::kHierarchyChangeParent;
    }

    TransformHierarchy& target = *newParent->m_TransformAccess.hierarchy;
    const std::uint32_t targetNode = newParent->m_TransformAccess.index;
    if (&target == &source)
    {
        // Out of the chain first: the new father may be an ancestor, whose last node could
        // otherwise lie inside the moving piece.
        source.UnlinkChain(first, last);
        source.AddToDeepChildCount(oldFather->m_TransformAccess.index, -static_cast<std::int32_t>(count));
        const std::uint32_t after = newParent->GetLastDescendant();
        newParent->m_Children.push_back(this); // room was reserved
        source.SpliceChainAfter(after, first, last);
        source.AddToDeepChildCount(targetNode, static_cast<std::int32_t>(count));
        RebindTransforms(source, first);
        return TransformHierarchyChangeDispatch::kHierarchyChangeParent;
    }

    const std::uint32_t after = newParent->GetLastDescendant();
    newParent->m_Children.push_back(this); // room was reserved
    std::uint32_t movedFirst = 0;
    std::uint32_t movedLast = 0;
    // The room was made before anything changed, so the copy cannot be refused.
    source.MoveSubtreeInto(first, target, movedFirst, movedLast, 0, false);
    if (oldFather == nullptr)
    {
        DestroyTransformHierarchy(&source);
    }
    else
    {
        source.UnlinkChain(first, last);
        source.AddToDeepChildCount(oldFather->m_TransformAccess.index, -static_cast<std::int32_t>(count));
        source.ReleaseChain(first, last);
    }
    target.SpliceChainAfter(after, movedFirst, movedLast);
    target.AddToDeepChildCount(targetNode, static_cast<std::int32_t>(count));
    RebindTransforms(target, movedFirst);
    return TransformHierarchyChangeDispatch::kHierarchyChangeStorage |
           TransformHierarchyChangeDispatch::kHierarchyChangeParent;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = father->m_Children;
    const std::size_t current = father->FindChildEntry(this);
    if (current == siblings.size())
        return;
    std::size_t position = static_cast<std::uint32_t>(index);
    if (position < siblings.size() && siblings[position] == this)
        return;
    if (position > siblings.size() - 1)
        position = siblings.size() - 1;
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + position, this);

    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy != nullptr && hierarchy == father->m_TransformAccess.hierarchy)
    {
        const std::uint32_t first = m_TransformAccess.index;
        const std::uint32_t last = GetLastDescendant();
        hierarchy->UnlinkChain(first, last);
        // The nearest earlier sibling that is part of the block, else the father itself.
        std::uint32_t after = father->m_TransformAccess.index;
        for (std::size_t i = position; i > 0; --i)
        {
            const Transform* sibling = siblings[i - 1];
            if (sibling != nullptr && sibling != this && sibling->m_Father == father &&
                sibling->m_TransformAccess.hierarchy == hierarchy &&
                hierarchy->parentIndices[sibling->m_TransformAccess.index] ==
                    static_cast<std::int32_t>(father->m_TransformAccess.index))
            {
                after = sibling->GetLastDescendant();
                break;
            }
        }
        hierarchy->SpliceChainAfter(after, first, last);
    }
    if (!notify)
        return;
    const InstanceID fatherID = father->GetInstanceID();
    if (hierarchy != nullptr && hierarchy == father->m_TransformAccess.hierarchy)
    {
        DispatchAncestors(hierarchy, father->m_TransformAccess.index,
                          TransformHierarchyChangeDispatch::kHierarchyChangeChildren);
        SendTransformChanged(*hierarchy, m_TransformAccess.index, kSiblingOrderChanged);
    }
    if (Transform* alive = Refind(father, fatherID))
        SendChildrenChanged(alive);
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    return static_cast<int>(m_Father->FindChildEntry(this));
}

std::size_t Transform::FindChildEntry(const Transform* child) const
{
    for (std::size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return i;
    }
    return m_Children.size();
}

void Transform::DetachForDestruction(bool top)
{
    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (top && hierarchy != nullptr)
        DispatchSubtree(hierarchy, m_TransformAccess.index,
                        TransformHierarchyChangeDispatch::kHierarchyChangeDestroy);
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    if (!father->m_Children.empty() && father->m_Children.back() == this)
        father->m_Children.pop_back();
    else
        RemoveFirst(father->m_Children, this);
    if (!top)
        return;
    // The subtree stands alone from here on: no father, and no nodes in the surviving block.
    m_Father = nullptr;
    if (hierarchy != nullptr && hierarchy == father->m_TransformAccess.hierarchy &&
        m_TransformAccess.index != 0)
    {
        const std::uint32_t first = m_TransformAccess.index;
        const std::int32_t count = static_cast<std::int32_t>(hierarchy->deepChildCount[first]);
        const std::uint32_t last = GetLastDescendant();
        hierarchy->UnlinkChain(first, last);
        hierarchy->ReleaseChain(first, last);
        hierarchy->AddToDeepChildCount(father->m_TransformAccess.index, -count);
        std::int32_t node = static_cast<std::int32_t>(first);
        for (std::int32_t i = 0; i < count && node != -1; ++i, node = hierarchy->nextIndices[node])
            hierarchy->transforms[node]->m_TransformAccess.hierarchy = nullptr;
        DispatchAncestors(hierarchy, father->m_TransformAccess.index,
                          TransformHierarchyChangeDispatch::kHierarchyChangeChildren);
    }
    SendChildrenChanged(father);
}

Transform& Transform::GetRoot()
{
    Transform* root = FindRoot();
    return root != nullptr ? *root : *this;
}

bool Transform::IsChildOf(const Transform* candidate) const
{
    if (candidate == nullptr)
        return false;
    // Two walkers up the father chain: the fast one checks every transform it passes and has been
    // round a loop completely by the time the slow one meets it.
    const Transform* slow = this;
    const Transform* fast = this;
    for (;;)
    {
        for (int step = 0; step < 2; ++step)
        {
            if (fast == candidate)
                return true;
            fast = fast->m_Father;
            if (fast == nullptr)
                return false;
        }
        slow = slow->m_Father;
        if (slow == fast)
            return false;
    }
}

std::uint32_t Transform::GetDepth() const
{
    if (FindRoot() == nullptr)
        return 0;
    std::uint32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

void WireClonedTransforms(TransformHierarchy& hierarchy, const Transform* const* sources,
                          const std::uint32_t* newIndexOf, std::uint32_t first)
{
    const std::uint32_t count = hierarchy.deepChildCount[first];
    std::int32_t node = static_cast<std::int32_t>(first);
    for (std::uint32_t i = 0; i < count && node != -1; ++i, node = hierarchy.nextIndices[node])
    {
        Transform* clone = hierarchy.transforms[node];
        clone->m_TransformAccess = TransformAccess{&hierarchy, static_cast<std::uint32_t>(node)};
        const std::int32_t parent = hierarchy.parentIndices[node];
        clone->m_Father = parent == -1 ? nullptr : hierarchy.transforms[parent];
        const Transform* source = sources[node];
        std::size_t taken = 0;
        for (const Transform* child : source->m_Children)
            taken +=
                child != nullptr && child->m_TransformAccess.hierarchy == source->m_TransformAccess.hierarchy;
        if (!clone->m_Children.reserve(taken) || !clone->m_Children.resize(taken))
        {
            ErrorStringObject("The children list of a cloned transform could not grow",
                              clone->GetInstanceID());
            clone->m_Children.clear();
            continue;
        }
        std::size_t next = 0;
        for (const Transform* child : source->m_Children)
        {
            if (child != nullptr && child->m_TransformAccess.hierarchy == source->m_TransformAccess.hierarchy)
                clone->m_Children[next++] = hierarchy.transforms[newIndexOf[child->m_TransformAccess.index]];
        }
    }
}
