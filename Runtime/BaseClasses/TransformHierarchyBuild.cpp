// Building, resizing and dissolving the hierarchy block of a transform tree. The tree is walked
// iteratively (trees may be far deeper than the stack allows recursion), and a child counts only
// when it is present, names this transform as its father and is not listed twice, so data that
// disagrees with itself can neither fill a node twice nor make the walk loop.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Each tree walk marks the transforms it took with a new value; 64 bits never wrap.
std::uint64_t s_WalkStamp = 0;

struct WalkFrame
{
    Transform* transform;
    std::int32_t node;
    std::size_t nextChild;
};

void QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueChangedHierarchy(hierarchy);
}

void DispatchStorageChanged(TransformHierarchy* hierarchy)
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->DispatchSelfAndAllChildren(hierarchy, 0,
                                             TransformHierarchyChangeDispatch::kHierarchyChangeStorage);
}
} // namespace

Transform* Transform::FindRoot() const
{
    // Two walkers up the father chain: the fast one meets the slow one only in a loop.
    const Transform* slow = this;
    const Transform* fast = this;
    for (;;)
    {
        for (int step = 0; step < 2; ++step)
        {
            if (fast->m_Father == nullptr)
                return const_cast<Transform*>(fast);
            fast = fast->m_Father;
        }
        slow = slow->m_Father;
        if (slow == fast)
            return nullptr;
    }
}

bool Transform::CollectTree(Transform& root, dynamic_array<Transform*>* nodes,
                            dynamic_array<std::int32_t>* parents, std::uint32_t& count)
{
    const bool report = nodes != nullptr;
    const std::uint64_t stamp = ++s_WalkStamp;
    dynamic_array<WalkFrame> stack(kMemTempAlloc);
    std::uint32_t taken = 0;
    auto take = [&](Transform* transform, std::int32_t parent)
    {
        transform->m_WalkMark = stamp;
        const std::int32_t node = static_cast<std::int32_t>(taken++);
        if (report && !(nodes->push_back(transform) && parents->push_back(parent)))
            return false;
        return stack.push_back(WalkFrame{transform, node, 0});
    };
    if (!take(&root, -1))
        return false;
    while (!stack.empty())
    {
        WalkFrame& frame = stack.back();
        Transform* father = frame.transform;
        if (frame.nextChild >= father->m_Children.size())
        {
            stack.pop_back();
            continue;
        }
        const std::int32_t fatherNode = frame.node;
        Transform* child = father->m_Children[frame.nextChild++];
        if (child == nullptr)
        {
            if (report)
                ErrorStringObject(
                    "Transform child can't be loaded; it is left out of the transform hierarchy",
                    father->GetInstanceID());
        }
        else if (child->m_Father != father)
        {
            if (report)
                ErrorStringObject(
                    "Transform child has another parent; it is left out of the transform hierarchy",
                    child->GetInstanceID());
        }
        else if (child->m_WalkMark == stamp)
        {
            if (report)
                ErrorStringObject(
                    "Transform child is linked multiple times to parent; the extra links are left "
                    "out of the transform hierarchy",
                    child->GetInstanceID());
        }
        else if (!take(child, fatherNode))
        {
            return false;
        }
    }
    count = taken;
    return true;
}

void Transform::FillHierarchyNode(TransformHierarchy& hierarchy, std::uint32_t node, std::int32_t parentIndex)
{
    const TransformAccess previous = m_TransformAccess;
    m_TransformAccess = TransformAccess{&hierarchy, node};
    hierarchy.parentIndices[node] = parentIndex;
    hierarchy.transforms[node] = this;
    hierarchy.pendingTransformChanged[node] = 0;
    hierarchy.deepChildCount[node] = 1;
    if (previous.hierarchy != nullptr)
    {
        const TransformHierarchy& old = *previous.hierarchy;
        const std::uint32_t from = previous.index;
        hierarchy.localTransforms[node] = old.localTransforms[from];
        hierarchy.transformType[node] = old.transformType[from];
        hierarchy.SetTransformChangedInterest(node, old.GetTransformChangedInterest(from));
        hierarchy.systemChanged[node] = old.systemChanged[from];
        hierarchy.systemInterested[node] = old.systemInterested[from];
        hierarchy.hierarchySystemInterested[node] = old.hierarchySystemInterested[from];
        // Changes not yet collected stay visible to the dispatch in the new block.
        hierarchy.combinedSystemChanged |= old.systemChanged[from];
    }
    else
    {
        hierarchy.SetLocalTRS(node, m_LocalPosition, m_LocalRotation, m_LocalScale);
        GameObject* go = GetGameObjectPtr();
        hierarchy.SetTransformChangedInterest(node,
                                              go != nullptr && go->WillHandleMessage(kOnTransformChanged));
        const std::uint32_t hasChanged = GetHasChangedSystemMask();
        hierarchy.systemChanged[node] = hasChanged;
        hierarchy.systemInterested[node] = hasChanged;
        hierarchy.hierarchySystemInterested[node] = 0;
        hierarchy.combinedSystemChanged |= hasChanged;
    }
}

void Transform::EnsureTransformHierarchy()
{
    if (m_TransformAccess.hierarchy == nullptr)
        RebuildTransformHierarchy();
}

bool Transform::EnsureNode()
{
    if (m_TransformAccess.hierarchy == nullptr)
        RebuildTransformHierarchy();
    return m_TransformAccess.hierarchy != nullptr;
}

bool Transform::RebuildTransformHierarchy()
{
    Transform* root = FindRoot();
    if (root == nullptr)
    {
        ErrorStringObject("The fathers of this transform form a loop; no transform hierarchy is built",
                          GetInstanceID());
        return false;
    }
    TransformHierarchy* old = root->m_TransformAccess.hierarchy;
    dynamic_array<Transform*> nodes(kMemTempAlloc);
    dynamic_array<std::int32_t> parents(kMemTempAlloc);
    std::uint32_t count = 0;
    if (!CollectTree(*root, &nodes, &parents, count))
    {
        ErrorStringObject("The transform tree could not be walked: out of memory", root->GetInstanceID());
        return false;
    }
    TransformHierarchy* hierarchy = CreateTransformHierarchy(count, root->GetMemoryLabel());
    if (hierarchy == nullptr)
        return false;
    // Blocks whose root joins this tree (a tree linked under another without a move) are taken
    // apart below, so none is left without an owner.
    dynamic_array<TransformHierarchy*> absorbed(kMemTempAlloc);
    for (std::uint32_t i = 1; i < count; ++i)
    {
        const TransformAccess access = nodes[i]->m_TransformAccess;
        if (access.hierarchy != nullptr && access.hierarchy != old && access.index == 0)
            absorbed.push_back(access.hierarchy);
    }
    hierarchy->TakeFirstNodes(count - 1);
    for (std::uint32_t i = 0; i < count; ++i)
        nodes[i]->FillHierarchyNode(*hierarchy, i, parents[i]);
    for (std::uint32_t i = count - 1; i > 0; --i)
        hierarchy->deepChildCount[parents[i]] += hierarchy->deepChildCount[i];

    if (old != nullptr)
    {
        // A transform the walk left out must not keep pointing into the freed block.
        for (std::int32_t i = 0; i != -1; i = old->nextIndices[i])
        {
            Transform* transform = old->transforms[i];
            if (transform != nullptr && transform->m_TransformAccess.hierarchy == old)
            {
                transform->SyncSerializedTRS();
                transform->m_TransformAccess.hierarchy = nullptr;
            }
        }
        DestroyTransformHierarchy(old);
    }
    for (TransformHierarchy* block : absorbed)
    {
        for (std::int32_t i = 0; i != -1; i = block->nextIndices[i])
        {
            Transform* transform = block->transforms[i];
            if (transform != nullptr && transform->m_TransformAccess.hierarchy == block)
            {
                transform->SyncSerializedTRS();
                transform->m_TransformAccess.hierarchy = nullptr;
            }
        }
        DestroyTransformHierarchy(block);
    }
    QueueHierarchy(hierarchy);
    DispatchStorageChanged(hierarchy);
    return true;
}

std::uint32_t Transform::CountNodesDeep() const
{
    std::uint32_t count = 0;
    CollectTree(*const_cast<Transform*>(this), nullptr, nullptr, count);
    return count;
}

std::uint32_t Transform::GetLastDescendant() const
{
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return m_TransformAccess.index;
    const std::uint32_t top = m_TransformAccess.index;
    // Down the last children while each one is this block's node under its father.
    const Transform* last = this;
    while (!last->m_Children.empty())
    {
        const Transform* child = last->m_Children.back();
        if (child == nullptr || child->m_Father != last || child->m_TransformAccess.hierarchy != hierarchy ||
            hierarchy->parentIndices[child->m_TransformAccess.index] !=
                static_cast<std::int32_t>(last->m_TransformAccess.index))
            break;
        last = child;
    }
    // It is the end of the subtree's run of the chain when the next node lies outside the subtree.
    const std::int32_t next = hierarchy->nextIndices[last->m_TransformAccess.index];
    bool inside = false;
    for (std::int32_t i = next; i != -1 && !inside; i = hierarchy->parentIndices[i])
        inside = i == static_cast<std::int32_t>(top);
    if (!inside)
        return last->m_TransformAccess.index;
    // Children lists that were left out of the block (missing, foreign or repeated entries).
    std::int32_t node = static_cast<std::int32_t>(top);
    for (std::uint32_t i = 1; i < hierarchy->deepChildCount[top]; ++i)
        node = hierarchy->nextIndices[node];
    return static_cast<std::uint32_t>(node);
}

std::uint32_t Transform::GetHierarchyCount() const
{
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    return hierarchy != nullptr ? hierarchy->deepChildCount[0] : 0;
}

std::uint32_t Transform::GetHierarchyCapacity() const
{
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    return hierarchy != nullptr ? hierarchy->capacity : 0;
}

void Transform::SetHierarchyCapacity(std::uint32_t capacity)
{
    if (!EnsureNode())
        return;
    TransformHierarchy* old = m_TransformAccess.hierarchy;
    if (capacity == old->capacity)
        return;
    TransformHierarchy* hierarchy = CreateTransformHierarchy(capacity, old->transforms[0]->GetMemoryLabel());
    if (hierarchy == nullptr)
        return;
    if (!old->CopySubtreeCompact(0, *hierarchy, 0, false))
    {
        DestroyTransformHierarchy(hierarchy);
        return;
    }
    RebindTransforms(*hierarchy, 0);
    DestroyTransformHierarchy(old);
    QueueHierarchy(hierarchy);
    DispatchStorageChanged(hierarchy);
}

void Transform::EnsureHierarchyCapacity(std::uint32_t extraNodes)
{
    if (!EnsureNode())
        return;
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    const std::uint64_t needed = std::uint64_t(extraNodes) + hierarchy->deepChildCount[0];
    if (hierarchy->capacity < needed)
    {
        // Above the node index range the creation refuses with its own report.
        const std::uint64_t grown = 2 * needed;
        SetHierarchyCapacity(grown > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(grown));
    }
}

void Transform::DissolveTransformHierarchy()
{
    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return;
    for (std::int32_t i = 0; i != -1; i = hierarchy->nextIndices[i])
    {
        Transform* transform = hierarchy->transforms[i];
        transform->SyncSerializedTRS();
        transform->m_TransformAccess.hierarchy = nullptr;
    }
    DestroyTransformHierarchy(hierarchy);
}

void Transform::SyncSerializedTRS()
{
    const TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return;
    const TransformTRS& trs = hierarchy->localTransforms[m_TransformAccess.index];
    m_LocalPosition = Vector3f(trs.position.x, trs.position.y, trs.position.z);
    m_LocalRotation = trs.rotation;
    m_LocalScale = Vector3f(trs.scale.x, trs.scale.y, trs.scale.z);
}

void RebindTransforms(TransformHierarchy& hierarchy, std::uint32_t first)
{
    const std::uint32_t count = hierarchy.deepChildCount[first];
    std::int32_t node = static_cast<std::int32_t>(first);
    for (std::uint32_t i = 0; i < count && node != -1; ++i, node = hierarchy.nextIndices[node])
    {
        Transform* transform = hierarchy.transforms[node];
        transform->m_TransformAccess = TransformAccess{&hierarchy, static_cast<std::uint32_t>(node)};
        const Transform* father = transform->m_Father;
        hierarchy.parentIndices[node] =
            node == 0 || father == nullptr ? -1 : static_cast<std::int32_t>(father->m_TransformAccess.index);
    }
}
