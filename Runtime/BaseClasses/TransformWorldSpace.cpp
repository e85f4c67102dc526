#include "Runtime/BaseClasses/TransformWorldSpace.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformMath.h"
#include "Runtime/Core/Containers/DynamicArray.h"

using namespace transformmath;

namespace
{
Vector3f Position(const TransformTRS& trs)
{
    return ToVector3(trs.position);
}

Vector3f Scale(const TransformTRS& trs)
{
    return ToVector3(trs.scale);
}

// The node and its ancestors, root first. Up to 64 levels on the stack, deeper in a temporary
// block; a block that cannot be had leaves the path empty.
class RootFirstPath
{
public:
    RootFirstPath(const TransformHierarchy& hierarchy, std::uint32_t index) : m_Heap(kMemTempAlloc)
    {
        std::uint32_t depth = 0;
        for (std::int32_t i = static_cast<std::int32_t>(index); i != -1; i = hierarchy.parentIndices[i])
            ++depth;
        std::uint32_t* nodes = m_Local;
        if (depth > kLocalNodes)
        {
            if (!m_Heap.resize(depth))
                return;
            nodes = m_Heap.data();
        }
        std::uint32_t slot = depth;
        for (std::int32_t i = static_cast<std::int32_t>(index); i != -1; i = hierarchy.parentIndices[i])
            nodes[--slot] = static_cast<std::uint32_t>(i);
        m_Nodes = nodes;
        m_Count = depth;
    }
    const std::uint32_t* begin() const { return m_Nodes; }
    const std::uint32_t* end() const { return m_Nodes + m_Count; }

private:
    static constexpr std::uint32_t kLocalNodes = 64;
    std::uint32_t m_Local[kLocalNodes];
    dynamic_array<std::uint32_t> m_Heap;
    const std::uint32_t* m_Nodes = m_Local;
    std::uint32_t m_Count = 0;
};

Vector3f InverseStep(const TransformTRS& trs, const Vector3f& point)
{
    return Multiply(GuardedInverseScale(Scale(trs)), InverseRotate(trs.rotation, point - Position(trs)));
}

Vector3f InverseVectorStep(const TransformTRS& trs, const Vector3f& vector)
{
    return Multiply(GuardedInverseScale(Scale(trs)), InverseRotate(trs.rotation, vector));
}

Quaternionf InverseRotationStep(const TransformTRS& trs, const Quaternionf& rotation)
{
    return FlipBySignsOfScale(Conjugate(trs.rotation) * rotation, Scale(trs));
}

Vector3f NegateByNegativeScale(const Vector3f& v, const Vector3f& scale)
{
    return Vector3f(scale.x < 0.0f ? -v.x : v.x, scale.y < 0.0f ? -v.y : v.y, scale.z < 0.0f ? -v.z : v.z);
}

void WorldRotationAndScaleColumns(const TransformHierarchy& hierarchy, std::uint32_t index,
                                  Vector3f columns[3])
{
    const TransformTRS& own = hierarchy.localTransforms[index];
    RotationColumns(own.rotation, columns);
    for (int c = 0; c < 3; ++c)
        columns[c] *= Scale(own)[c];
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        for (int c = 0; c < 3; ++c)
            columns[c] = Rotate(trs.rotation, Multiply(Scale(trs), columns[c]));
    }
}
} // namespace

Vector3f GetWorldPosition(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    Vector3f p = Position(hierarchy.localTransforms[index]);
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        p = Position(trs) + Rotate(trs.rotation, Multiply(Scale(trs), p));
    }
    return p;
}

Quaternionf GetWorldRotation(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    Quaternionf q = hierarchy.localTransforms[index].rotation;
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        q = trs.rotation * FlipBySignsOfScale(q, Scale(trs));
    }
    return q;
}

void GetWorldPositionAndRotation(const TransformHierarchy& hierarchy, std::uint32_t index, Vector3f& position,
                                 Quaternionf& rotation)
{
    Vector3f p = Position(hierarchy.localTransforms[index]);
    Quaternionf q = hierarchy.localTransforms[index].rotation;
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        p = Position(trs) + Rotate(trs.rotation, Multiply(Scale(trs), p));
        q = trs.rotation * FlipBySignsOfScale(q, Scale(trs));
    }
    position = p;
    rotation = q;
}

Vector3f HierarchyTransformPoint(const TransformHierarchy& hierarchy, std::uint32_t index,
                                 const Vector3f& point)
{
    Vector3f p = point;
    for (std::int32_t a = static_cast<std::int32_t>(index); a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        p = Position(trs) + Rotate(trs.rotation, Multiply(Scale(trs), p));
    }
    return p;
}

Vector3f HierarchyTransformVector(const TransformHierarchy& hierarchy, std::uint32_t index,
                                  const Vector3f& vector)
{
    Vector3f v = vector;
    for (std::int32_t a = static_cast<std::int32_t>(index); a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        v = Rotate(trs.rotation, Multiply(Scale(trs), v));
    }
    return v;
}

Vector3f HierarchyTransformDirection(const TransformHierarchy& hierarchy, std::uint32_t index,
                                     const Vector3f& direction)
{
    Vector3f d = Rotate(hierarchy.localTransforms[index].rotation, direction);
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        d = Rotate(trs.rotation, NegateByNegativeScale(d, Scale(trs)));
    }
    return d;
}

Vector3f HierarchyInverseTransformPoint(const TransformHierarchy& hierarchy, std::uint32_t index,
                                        const Vector3f& point)
{
    Vector3f p = point;
    for (std::uint32_t node : RootFirstPath(hierarchy, index))
        p = InverseStep(hierarchy.localTransforms[node], p);
    return p;
}

Vector3f HierarchyInverseTransformVector(const TransformHierarchy& hierarchy, std::uint32_t index,
                                         const Vector3f& vector)
{
    Vector3f v = vector;
    for (std::uint32_t node : RootFirstPath(hierarchy, index))
        v = InverseVectorStep(hierarchy.localTransforms[node], v);
    return v;
}

Vector3f HierarchyInverseTransformDirection(const TransformHierarchy& hierarchy, std::uint32_t index,
                                            const Vector3f& direction)
{
    Vector3f d = direction;
    for (std::uint32_t node : RootFirstPath(hierarchy, index))
    {
        const TransformTRS& trs = hierarchy.localTransforms[node];
        d = NegateByNegativeScale(InverseRotate(trs.rotation, d), Scale(trs));
    }
    return d;
}

Quaternionf HierarchyInverseTransformRotation(const TransformHierarchy& hierarchy, std::uint32_t index,
                                              const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    for (std::uint32_t node : RootFirstPath(hierarchy, index))
        q = InverseRotationStep(hierarchy.localTransforms[node], q);
    return q;
}

void HierarchyInverseTransformPositionAndRotation(const TransformHierarchy& hierarchy, std::uint32_t index,
                                                  Vector3f& position, Quaternionf& rotation)
{
    for (std::uint32_t node : RootFirstPath(hierarchy, index))
    {
        const TransformTRS& trs = hierarchy.localTransforms[node];
        position = InverseStep(trs, position);
        rotation = InverseRotationStep(trs, rotation);
    }
}

Matrix4x4f GetWorldMatrix(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    const TransformTRS& own = hierarchy.localTransforms[index];
    Affine m = FromTRS(Position(own), own.rotation, Scale(own));
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        m = FromTRS(Position(trs), trs.rotation, Scale(trs)) * m;
    }
    return ToMatrix4x4(m);
}

Matrix4x4f GetWorldToLocalMatrix(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    const TransformTRS& own = hierarchy.localTransforms[index];
    Affine m = InverseFromTRS(Position(own), own.rotation, Scale(own));
    for (std::int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& trs = hierarchy.localTransforms[a];
        m = m * InverseFromTRS(Position(trs), trs.rotation, Scale(trs));
    }
    return ToMatrix4x4(m);
}

Matrix3x3f GetWorldRotationAndScale(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    Vector3f columns[3];
    WorldRotationAndScaleColumns(hierarchy, index, columns);
    return ToMatrix3x3(columns);
}

Matrix3x3f GetWorldScaleMatrix(const TransformHierarchy& hierarchy, std::uint32_t index)
{
    Vector3f columns[3];
    WorldRotationAndScaleColumns(hierarchy, index, columns);
    const Quaternionf rotation = GetWorldRotation(hierarchy, index);
    for (int c = 0; c < 3; ++c)
        columns[c] = InverseRotate(rotation, columns[c]);
    return ToMatrix3x3(columns);
}

bool SetWorldPositionRotationScale(TransformHierarchy& hierarchy, std::uint32_t index,
                                   const Vector3f& position, const Quaternionf& rotation,
                                   const Matrix3x3f& worldScale)
{
    const std::int32_t father = hierarchy.parentIndices[index];
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (index != 0 && father != -1)
        HierarchyInverseTransformPositionAndRotation(hierarchy, static_cast<std::uint32_t>(father),
                                                     localPosition, localRotation);
    localRotation = NormalizeRotation(localRotation);

    TransformTRS& trs = hierarchy.localTransforms[index];
    const bool positionChanged = Differs(trs.position, localPosition);
    const bool rotationChanged = Differs(trs.rotation, localRotation);
    trs.position = Vector4f(localPosition.x, localPosition.y, localPosition.z, 0.0f);
    trs.rotation = localRotation;
    bool changed = positionChanged || rotationChanged;
    if (changed)
        hierarchy.MarkSubtreeChanged(index, hierarchy.positionInterestMask |
                                                (rotationChanged ? hierarchy.rotationInterestMask : 0u));

    // The wanted world rotation and scale, taken into the father's space column by column.
    Vector3f local[3];
    for (int c = 0; c < 3; ++c)
    {
        const Vector3f column(worldScale.Get(0, c), worldScale.Get(1, c), worldScale.Get(2, c));
        local[c] = Rotate(rotation, column);
        if (index != 0 && father != -1)
            local[c] =
                HierarchyInverseTransformVector(hierarchy, static_cast<std::uint32_t>(father), local[c]);
    }
    Vector3f scale;
    for (int c = 0; c < 3; ++c)
        scale[c] = InverseRotate(localRotation, local[c])[c];

    if (Differs(trs.scale, scale))
    {
        trs.scale = Vector4f(scale.x, scale.y, scale.z, 0.0f);
        hierarchy.UpdateTransformType(index);
        hierarchy.MarkSubtreeChanged(index, hierarchy.scaleInterestMask | hierarchy.rotationInterestMask |
                                                hierarchy.positionInterestMask);
        changed = true;
    }
    return changed;
}

// Transform's world-space operations: a transform without a hierarchy builds one first; when none
// can be built (reported there), getters give the identity placement and setters store nothing.

Vector3f Transform::GetPosition()
{
    if (!EnsureNode())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return GetWorldPosition(*m_TransformAccess.hierarchy, m_TransformAccess.index);
}

Quaternionf Transform::GetRotation()
{
    if (!EnsureNode())
        return Quaternionf::Identity();
    return GetWorldRotation(*m_TransformAccess.hierarchy, m_TransformAccess.index);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    if (!EnsureNode())
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        rotation = Quaternionf::Identity();
        return;
    }
    GetWorldPositionAndRotation(*m_TransformAccess.hierarchy, m_TransformAccess.index, position, rotation);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    if (!EnsureNode())
        return point;
    return HierarchyTransformPoint(*m_TransformAccess.hierarchy, m_TransformAccess.index, point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    if (!EnsureNode())
        return point;
    return HierarchyInverseTransformPoint(*m_TransformAccess.hierarchy, m_TransformAccess.index, point);
}

Vector3f Transform::TransformVector(const Vector3f& vector)
{
    if (!EnsureNode())
        return vector;
    return HierarchyTransformVector(*m_TransformAccess.hierarchy, m_TransformAccess.index, vector);
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector)
{
    if (!EnsureNode())
        return vector;
    return HierarchyInverseTransformVector(*m_TransformAccess.hierarchy, m_TransformAccess.index, vector);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    if (!EnsureNode())
        return direction;
    return HierarchyTransformDirection(*m_TransformAccess.hierarchy, m_TransformAccess.index, direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    if (!EnsureNode())
        return direction;
    const TransformHierarchy& h = *m_TransformAccess.hierarchy;
    const std::uint32_t index = m_TransformAccess.index;
    // The ancestors' rotations and mirrorings, then this node's rotation alone.
    const std::int32_t father = h.parentIndices[index];
    const Vector3f inFather =
        father == -1 ? direction
                     : HierarchyInverseTransformDirection(h, static_cast<std::uint32_t>(father), direction);
    return InverseRotate(h.localTransforms[index].rotation, inFather);
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    if (!EnsureNode())
        return ToMatrix4x4(FromTRS(Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1)));
    return GetWorldMatrix(*m_TransformAccess.hierarchy, m_TransformAccess.index);
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    if (!EnsureNode())
        return ToMatrix4x4(FromTRS(Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1)));
    return ::GetWorldToLocalMatrix(*m_TransformAccess.hierarchy, m_TransformAccess.index);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    return ToMatrix4x4(FromTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f)));
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    return ToMatrix4x4(InverseFromTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f)));
}

Matrix3x3f Transform::GetWorldScaleMatrix()
{
    if (!EnsureNode())
    {
        Matrix3x3f identity;
        identity.SetIdentity();
        return identity;
    }
    return ::GetWorldScaleMatrix(*m_TransformAccess.hierarchy, m_TransformAccess.index);
}

Vector3f Transform::GetWorldScaleLossy()
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

std::uint32_t Transform::GetWorldTransformType()
{
    if (!EnsureNode())
        return kTransformTypeIdentityScale;
    return m_TransformAccess.hierarchy->GetWorldTransformType(m_TransformAccess.index);
}

void Transform::ApplyWorldPositionRotation(const Vector3f* position, const Quaternionf* rotation, bool notify)
{
    if (!EnsureNode())
        return;
    TransformHierarchy& h = *m_TransformAccess.hierarchy;
    const std::uint32_t index = m_TransformAccess.index;
    TransformTRS& trs = h.localTransforms[index];
    Vector3f localPosition = position != nullptr ? *position : ToVector3(trs.position);
    Quaternionf localRotation = rotation != nullptr ? *rotation : trs.rotation;
    const std::int32_t father = h.parentIndices[index];
    if (father != -1)
    {
        const std::uint32_t f = static_cast<std::uint32_t>(father);
        if (position != nullptr && rotation != nullptr)
            HierarchyInverseTransformPositionAndRotation(h, f, localPosition, localRotation);
        else if (position != nullptr)
            localPosition = HierarchyInverseTransformPoint(h, f, localPosition);
        else
            localRotation = HierarchyInverseTransformRotation(h, f, localRotation);
    }

    bool positionChanged = false;
    bool rotationChanged = false;
    if (position != nullptr)
    {
        positionChanged = Differs(trs.position, localPosition);
        trs.position = Vector4f(localPosition.x, localPosition.y, localPosition.z, 0.0f);
    }
    if (rotation != nullptr)
    {
        localRotation = NormalizeRotation(localRotation);
        rotationChanged = Differs(trs.rotation, localRotation);
        trs.rotation = localRotation;
    }
    if (!positionChanged && !rotationChanged)
        return;
    h.MarkSubtreeChanged(index, h.positionInterestMask | (rotationChanged ? h.rotationInterestMask : 0u));
    if (notify)
        SendAndQueue((position != nullptr ? kPositionChanged : 0) |
                     (rotation != nullptr ? kRotationChanged : 0));
}

void Transform::SetPosition(const Vector3f& position)
{
    ApplyWorldPositionRotation(&position, nullptr, true);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    ApplyWorldPositionRotation(nullptr, &rotation, true);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    ApplyWorldPositionRotation(&position, &rotation, true);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    ApplyWorldPositionRotation(&position, nullptr, false);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    ApplyWorldPositionRotation(nullptr, &rotation, false);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position,
                                                          const Quaternionf& rotation)
{
    ApplyWorldPositionRotation(&position, &rotation, false);
}

void Transform::MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    const Vector3f moved = worldTarget - TransformPoint(localPoint) + GetPosition();
    SetPosition(moved);
}
