// Local values of a transform, change marking and the "OnTransformChanged" message. Receivers of
// the message may run any code, including code that destroys transforms or moves them into other
// blocks, so nothing read before a delivery is trusted after it: receivers are recorded by instance
// ID and found again, and a transform's block is read afresh.

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformMath.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Logging/LogAssert.h"

using namespace transformmath;

namespace
{
struct ChangeRecord
{
    Transform* transform;
    InstanceID id;
    int flags;
};
static_assert(sizeof(ChangeRecord) == 16, "one record is 16 bytes");

// Up to this many records live on the stack: their bytes plus 7 stay within 1,999.
constexpr std::uint32_t kStackRecords = (1999 - 7) / sizeof(ChangeRecord);

// A record list on the stack for small counts and in a temporary block otherwise.
class ChangeRecordList
{
public:
    explicit ChangeRecordList(std::uint32_t capacity) : m_Heap(kMemTempAlloc)
    {
        if (capacity > kStackRecords && m_Heap.reserve(capacity))
        {
            m_Records = m_Heap.data();
            m_Capacity = capacity;
        }
    }
    // False once the list is full (only when the temporary block could not be had).
    bool Add(const ChangeRecord& record)
    {
        if (m_Count == m_Capacity)
            return false;
        m_Records[m_Count++] = record;
        return true;
    }
    std::uint32_t Count() const { return m_Count; }
    const ChangeRecord& operator[](std::uint32_t i) const { return m_Records[i]; }

private:
    ChangeRecord m_Local[kStackRecords];
    dynamic_array<ChangeRecord> m_Heap;
    ChangeRecord* m_Records = m_Local;
    std::uint32_t m_Capacity = kStackRecords;
    std::uint32_t m_Count = 0;
};

// Whether the object with this ID is still this object. Objects that never had an ID count as alive.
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

void QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueChangedHierarchy(hierarchy);
}

void SendToGameObject(Transform& transform, int flags)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return;
    MessageData data = {nullptr, static_cast<std::uint64_t>(static_cast<std::uint32_t>(flags)), nullptr};
    go->SendMessageAny(kOnTransformChanged, data);
}

std::uint32_t RotationMask(const TransformHierarchy& h)
{
    return h.rotationInterestMask | h.positionInterestMask;
}

std::uint32_t ScaleMask(const TransformHierarchy& h)
{
    return h.scaleInterestMask | h.rotationInterestMask | h.positionInterestMask;
}

// SendTransformChanged; false when the subtree had no receiver, so that no outside code ran.
bool SendTransformChangedToReceivers(TransformHierarchy& hierarchy, std::uint32_t index, int flags)
{
    std::uint8_t* pending = hierarchy.pendingTransformChanged;
    pending[index] |= static_cast<std::uint8_t>(flags & kPendingTransformChangedMask);
    const std::uint32_t count = hierarchy.deepChildCount[index];

    // Descendants report their own flags plus position, or (with none of their own) their father's
    // flags plus position and "moved with an ancestor". Parents come first in the chain.
    std::uint32_t interested = 0;
    std::int32_t node = static_cast<std::int32_t>(index);
    for (std::uint32_t i = 0; i < count; ++i, node = hierarchy.nextIndices[node])
    {
        if (i != 0)
        {
            const std::uint8_t own = pending[node];
            const std::uint8_t up = pending[hierarchy.parentIndices[node]];
            std::uint8_t value = static_cast<std::uint8_t>(own | up | (kAncestorChanged | kPositionChanged));
            if (own != 0)
                value = static_cast<std::uint8_t>(value & ~kAncestorChanged);
            pending[node] = value;
        }
        if (hierarchy.GetTransformChangedInterest(static_cast<std::uint32_t>(node)))
            ++interested;
    }

    ChangeRecordList records(interested);
    bool recordedAll = true;
    node = static_cast<std::int32_t>(index);
    for (std::uint32_t i = 0; i < count; ++i, node = hierarchy.nextIndices[node])
    {
        if (hierarchy.GetTransformChangedInterest(static_cast<std::uint32_t>(node)))
        {
            Transform* transform = hierarchy.transforms[node];
            recordedAll &=
                records.Add(ChangeRecord{transform, transform->GetInstanceID(), flags | pending[node]});
        }
        pending[node] = 0;
    }
    if (!recordedAll)
        ErrorString(
            "OnTransformChanged reaches only some of its receivers: their list could not be allocated");

    for (std::uint32_t i = 0; i < records.Count(); ++i)
    {
        const ChangeRecord& record = records[i];
        if (IsStillAlive(record.id, record.transform))
            SendToGameObject(*record.transform, record.flags);
    }
    return records.Count() != 0;
}
} // namespace

void SendTransformChanged(TransformHierarchy& hierarchy, std::uint32_t index, int flags)
{
    SendTransformChangedToReceivers(hierarchy, index, flags);
}

void Transform::SendAndQueue(int flags)
{
    const InstanceID id = GetInstanceID();
    // Without a receiver no outside code ran and the transform is surely alive; the lookup by ID,
    // a cache miss in a large scene, is spent only after receivers ran.
    const bool receiversRan =
        SendTransformChangedToReceivers(*m_TransformAccess.hierarchy, m_TransformAccess.index, flags);
    if ((!receiversRan || IsStillAlive(id, this)) && m_TransformAccess.hierarchy != nullptr)
        QueueHierarchy(m_TransformAccess.hierarchy);
}

void Transform::SendPendingTransformChanged(int extraFlags)
{
    TransformHierarchy* hierarchy = m_TransformAccess.hierarchy;
    if (hierarchy == nullptr)
        return;
    QueueHierarchy(hierarchy);

    // The tops of the pending subtrees, found before anything is sent.
    const std::uint32_t count = hierarchy->deepChildCount[m_TransformAccess.index];
    std::uint32_t tops = 0;
    std::uint32_t skip = 0;
    std::int32_t node = static_cast<std::int32_t>(m_TransformAccess.index);
    for (std::uint32_t i = 0; i < count; ++i, node = hierarchy->nextIndices[node])
    {
        if (skip != 0)
            --skip;
        else if (hierarchy->pendingTransformChanged[node] != 0)
        {
            ++tops;
            skip = hierarchy->deepChildCount[node] - 1;
        }
    }
    ChangeRecordList records(tops);
    skip = 0;
    node = static_cast<std::int32_t>(m_TransformAccess.index);
    for (std::uint32_t i = 0; i < count; ++i, node = hierarchy->nextIndices[node])
    {
        if (skip != 0)
            --skip;
        else if (hierarchy->pendingTransformChanged[node] != 0)
        {
            Transform* transform = hierarchy->transforms[node];
            records.Add(ChangeRecord{transform, transform->GetInstanceID(), 0});
            skip = hierarchy->deepChildCount[node] - 1;
        }
    }

    for (std::uint32_t i = 0; i < records.Count(); ++i)
    {
        Transform* transform = records[i].transform;
        if (!IsStillAlive(records[i].id, transform) || transform->m_TransformAccess.hierarchy == nullptr)
            continue;
        TransformHierarchy& current = *transform->m_TransformAccess.hierarchy;
        const std::uint32_t index = transform->m_TransformAccess.index;
        const int pending = current.pendingTransformChanged[index];
        if (pending != 0)
            SendTransformChanged(current, index, pending | (extraFlags & kPassThroughTransformChangedMask));
    }
}

void Transform::MarkChanged(int flags)
{
    if (m_TransformAccess.hierarchy != nullptr)
        SendAndQueue(flags);
}

Vector3f Transform::GetLocalPosition() const
{
    const TransformHierarchy* h = m_TransformAccess.hierarchy;
    return h != nullptr ? ToVector3(h->localTransforms[m_TransformAccess.index].position) : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    const TransformHierarchy* h = m_TransformAccess.hierarchy;
    return h != nullptr ? h->localTransforms[m_TransformAccess.index].rotation : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    const TransformHierarchy* h = m_TransformAccess.hierarchy;
    return h != nullptr ? ToVector3(h->localTransforms[m_TransformAccess.index].scale) : m_LocalScale;
}

void Transform::ApplyLocalPosition(const Vector3f& position, bool dispatch)
{
    TransformHierarchy* h = m_TransformAccess.hierarchy;
    if (h == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    const std::uint32_t i = m_TransformAccess.index;
    Vector4f& stored = h->localTransforms[i].position;
    const bool changed = Differs(stored, position);
    stored = Vector4f(position.x, position.y, position.z, 0.0f);
    if (!changed)
        return;
    h->MarkSubtreeChanged(i, h->positionInterestMask);
    if (dispatch)
        SendAndQueue(kPositionChanged);
    else
        h->pendingTransformChanged[i] |= kPositionChanged;
}

void Transform::ApplyLocalRotation(const Quaternionf& rotation, bool dispatch)
{
    const Quaternionf normalized = NormalizeRotation(rotation);
    TransformHierarchy* h = m_TransformAccess.hierarchy;
    if (h == nullptr)
    {
        m_LocalRotation = normalized;
        return;
    }
    const std::uint32_t i = m_TransformAccess.index;
    Quaternionf& stored = h->localTransforms[i].rotation;
    const bool changed = Differs(stored, normalized);
    stored = normalized;
    if (!changed)
        return;
    h->MarkSubtreeChanged(i, RotationMask(*h));
    if (dispatch)
        SendAndQueue(kRotationChanged);
    else
        h->pendingTransformChanged[i] |= kRotationChanged;
}

void Transform::ApplyLocalScale(const Vector3f& scale, bool dispatch)
{
    TransformHierarchy* h = m_TransformAccess.hierarchy;
    if (h == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    const std::uint32_t i = m_TransformAccess.index;
    Vector4f& stored = h->localTransforms[i].scale;
    const bool changed = Differs(stored, scale);
    stored = Vector4f(scale.x, scale.y, scale.z, 0.0f);
    if (!changed)
        return;
    h->UpdateTransformType(i);
    h->MarkSubtreeChanged(i, ScaleMask(*h));
    if (dispatch)
        SendAndQueue(kPositionChanged | kRotationChanged | kScaleChanged);
    else
        h->pendingTransformChanged[i] |= kScaleChanged;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    ApplyLocalPosition(position, true);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    ApplyLocalRotation(rotation, true);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    ApplyLocalScale(scale, true);
}

void Transform::SetLocalPositionNoDispatch(const Vector3f& position)
{
    ApplyLocalPosition(position, false);
}

void Transform::SetLocalRotationNoDispatch(const Quaternionf& rotation)
{
    ApplyLocalRotation(rotation, false);
}

void Transform::SetLocalScaleNoDispatch(const Vector3f& scale)
{
    ApplyLocalScale(scale, false);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeRotation(rotation);
    TransformHierarchy* h = m_TransformAccess.hierarchy;
    if (h == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = normalized;
        m_LocalScale = scale;
        return;
    }
    const std::uint32_t i = m_TransformAccess.index;
    TransformTRS& trs = h->localTransforms[i];
    const bool positionChanged = Differs(trs.position, position);
    const bool rotationChanged = Differs(trs.rotation, normalized);
    trs.position = Vector4f(position.x, position.y, position.z, 0.0f);
    trs.rotation = normalized;
    if (positionChanged || rotationChanged)
        h->MarkSubtreeChanged(i, h->positionInterestMask | (rotationChanged ? h->rotationInterestMask : 0u));
    const bool scaleChanged = Differs(trs.scale, scale);
    trs.scale = Vector4f(scale.x, scale.y, scale.z, 0.0f);
    if (scaleChanged)
    {
        h->UpdateTransformType(i);
        h->MarkSubtreeChanged(i, ScaleMask(*h));
    }
    if (positionChanged || rotationChanged || scaleChanged)
        SendAndQueue(scaleChanged ? kPositionChanged | kRotationChanged | kScaleChanged
                                  : kPositionChanged | kRotationChanged);
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    struct Frame
    {
        Transform* transform;
        InstanceID id;
        std::size_t nextChild;
    };
    // Depth first without recursion; every transform is found again by its ID before it is read,
    // since a receiver may destroy transforms or change the children lists.
    dynamic_array<Frame> stack(kMemTempAlloc);
    auto visit = [&](Transform* transform)
    {
        const InstanceID id = transform->GetInstanceID();
        if (GameObject* go = transform->GetGameObjectPtr())
            go->SendMessageAny(message, data);
        if (IsStillAlive(id, transform))
            stack.push_back(Frame{transform, id, 0});
    };
    visit(this);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (!IsStillAlive(frame.id, frame.transform) || frame.nextChild >= frame.transform->m_Children.size())
        {
            stack.pop_back();
            continue;
        }
        Transform* child = frame.transform->m_Children[frame.nextChild++];
        if (child != nullptr)
            visit(child);
    }
}
