// The transform's stored form: the component's owner, the local rotation, position and scale, then
// (outside object copies) the children and the father as links to transforms; and what loading does
// with it: the repair a caller may ask for, and the first wake that builds the tree's block and
// puts roots into their scene. Readers fill fields only; a link that does not name a live
// transform reads as null, so a loaded tree can disagree with itself until the block is built
// (which leaves such entries out, TransformHierarchyBuild.cpp) or CheckConsistency repairs it.

#include <cmath>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The children list's links, and the father's.
constexpr TransferMetaFlags kChildrenMetaFlags = 0x41;
constexpr TransferMetaFlags kFatherMetaFlags = 0x1;
// On the three stored value fields.
constexpr TransferMetaFlags kValueFieldMetaFlags = 0x200000;
constexpr int kLoadedFlags = kLoadedChanged | kScaleChanged | kRotationChanged | kPositionChanged;

// One element of the stored children list as the safe reader meets it.
struct SafeTransformLink
{
    static const char* GetTypeString() { return "PPtr<Transform>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transform = static_cast<Transform*>(SafeReadStoredObjectReference(transfer, TypeOf<Transform>()));
    }
    Transform* transform = nullptr;
};

InstanceID InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

bool IsAlive(InstanceID id, const Object* object)
{
    if (id == 0)
        return true;
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return false;
    InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value == object;
}

void ReportChildrenCouldNotGrow(const Object& transform)
{
    ErrorStringObject("The children list of a transform could not grow while it was read.",
                      transform.GetInstanceID());
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

void Transform::TransferStreamWrite(StreamWriteTransfer& transfer)
{
    SyncSerializedTRS();
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    std::int32_t count = static_cast<std::int32_t>(m_Children.size());
    transfer.TransferBasicData(count);
    for (const Transform* child : m_Children)
        WriteStoredObjectReference(transfer, child);
    transfer.Align();
    WriteStoredObjectReference(transfer, m_Father);
}

template <class Reader>
void Transform::TransferStreamReadAny(Reader& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    // The stored count is bounded by the bytes left before anything is sized; a count that cannot
    // be right leaves the list as it was and the reader reports the data as corrupted.
    dynamic_array<StoredObjectReference> references(kMemTempAlloc);
    transfer.TransferArray(references);
    if (!transfer.IsOutOfBounds())
    {
        if (m_Children.reserve(references.size()) && m_Children.resize(references.size()))
        {
            for (std::size_t i = 0; i < references.size(); ++i)
                m_Children[i] = static_cast<Transform*>(
                    ResolveStoredObjectReference(references[i], transfer.GetFlags(), TypeOf<Transform>()));
        }
        else
            ReportChildrenCouldNotGrow(*this);
    }
    transfer.Align();
    m_Father = static_cast<Transform*>(ReadStoredObjectReference(transfer, TypeOf<Transform>()));
}

void Transform::TransferRemap(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    transfer.PushMetaFlag(kChildrenMetaFlags);
    for (Transform*& child : m_Children)
    {
        const InstanceID mapped = transfer.MapInstanceID(InstanceIDOf(child));
        if (transfer.IsWritingBack())
            child = static_cast<Transform*>(ResolveInstanceIDOfClass(mapped, TypeOf<Transform>()));
    }
    transfer.PopMetaFlag();
    transfer.PushMetaFlag(kFatherMetaFlags);
    const InstanceID mapped = transfer.MapInstanceID(InstanceIDOf(m_Father));
    if (transfer.IsWritingBack())
        m_Father = static_cast<Transform*>(ResolveInstanceIDOfClass(mapped, TypeOf<Transform>()));
    transfer.PopMetaFlag();
}

void Transform::TransferTypeTree(TypeTreeBuilder& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kValueFieldMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kValueFieldMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kValueFieldMetaFlags);
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    std::int32_t size = 0;
    Transform* element = nullptr;
    transfer.BeginTransfer("m_Children", "vector", &m_Children, kChildrenMetaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, kNoMetaFlags);
    BuildStoredObjectReferenceTree(transfer, "data", "PPtr<Transform>", &element, kNoMetaFlags);
    transfer.EndArrayTransfer();
    transfer.Align();
    transfer.EndTransfer();
    BuildStoredObjectReferenceTree(transfer, "m_Father", "PPtr<Transform>", &m_Father, kFatherMetaFlags);
}

void Transform::TransferSafeRead(SafeReadTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (transfer.NeedsFlag(kTransferCopyThroughMemory))
        return;
    if (transfer.BeginField("m_Children", "vector", nullptr, true) != SafeReadTransfer::kFieldAbsent)
    {
        // The safe reader bounds the stored size by the object's bytes before sizing the list.
        dynamic_array<SafeTransformLink> stored(kMemTempAlloc);
        transfer.TransferArray(stored);
        if (transfer.DidReadLastField() && !transfer.HasFailed())
        {
            if (m_Children.reserve(stored.size()) && m_Children.resize(stored.size()))
            {
                for (std::size_t i = 0; i < stored.size(); ++i)
                    m_Children[i] = stored[i].transform;
            }
            else
                ReportChildrenCouldNotGrow(*this);
        }
        transfer.EndField();
    }
    if (transfer.BeginField("m_Father", "PPtr<Transform>", nullptr, true) != SafeReadTransfer::kFieldAbsent)
    {
        m_Father = static_cast<Transform*>(SafeReadStoredObjectReference(transfer, TypeOf<Transform>()));
        transfer.EndField();
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE_BY_VISITOR(Transform)

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        *value = FiniteOrZero(*value);
    Quaternionf& q = m_LocalRotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
        q = Quaternionf::Identity();
    else
        q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);

    if (m_Father != nullptr && m_Father->FindChildEntry(this) == m_Father->m_Children.size() &&
        !m_Father->m_Children.push_back(this))
        ReportChildrenCouldNotGrow(*m_Father);

    for (std::size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        for (std::size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

void Transform::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if (m_TransformAccess.hierarchy == nullptr)
        RebuildTransformHierarchy();

    const InstanceID id = GetInstanceID();
    if (awakeMode == 0 && m_TransformAccess.hierarchy != nullptr)
    {
        TransformHierarchy& hierarchy = *m_TransformAccess.hierarchy;
        const std::uint32_t node = m_TransformAccess.index;
        hierarchy.SetLocalTRS(node, m_LocalPosition, m_LocalRotation, m_LocalScale);
        hierarchy.MarkSubtreeChanged(node, hierarchy.positionInterestMask | hierarchy.rotationInterestMask |
                                               hierarchy.scaleInterestMask);
        SendTransformChanged(hierarchy, node, kLoadedFlags);
        // The receivers may have destroyed this transform or moved it into another block.
        if (!IsAlive(id, this))
            return;
        if (m_TransformAccess.hierarchy != nullptr)
        {
            if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
                dispatch->QueueChangedHierarchy(m_TransformAccess.hierarchy);
        }
    }

    if (m_SceneRootNode.IsLinked())
        return;
    SceneRootList* scene = GetSceneForNewRoot(true);
    if (m_Father == nullptr && !IsPersistent() && scene != nullptr)
        scene->AddRootTransform(*this);
}
