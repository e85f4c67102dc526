#include "Runtime/ScriptBindings/TransformBindings.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/QuaternionRotations.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingSelf.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Word.h"

namespace
{
Transform& Self(ScriptingObjectPtr self)
{
    return ScriptingSelf<Transform>(self);
}

// Spatial natives: getters fill the caller's out value whole, setters read the caller's value.

void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

bool IsRotationOrder(int order)
{
    return order >= 0 && order < kRotationOrderCount;
}

void Transform_INTERNAL_CALL_GetLocalEulerAngles(ScriptingObjectPtr self, int order, Vector3f* value)
{
    Transform& transform = Self(self);
    *value = IsRotationOrder(order) ? transform.GetLocalEulerAngles(static_cast<RotationOrder>(order))
                                    : Vector3f(0.0f, 0.0f, 0.0f);
}

// The managed side passes only the six orders; the transform reports any other and uses its default.
void Transform_INTERNAL_CALL_SetLocalEulerAngles(ScriptingObjectPtr self, const Vector3f* degrees, int order)
{
    Self(self).SetLocalEulerAngles(*degrees, static_cast<RotationOrder>(order));
}

void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Self(self).SetRotation(*value);
}

void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = Self(self).GetWorldScaleLossy();
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = Self(self).GetLocalToWorldMatrix();
}

void Transform_INTERNAL_CALL_SetPositionAndRotation(ScriptingObjectPtr self, const Vector3f* position,
                                                    const Quaternionf* rotation)
{
    Self(self).SetPositionAndRotation(*position, *rotation);
}

void Transform_INTERNAL_CALL_RotateAround(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    Self(self).RotateAround(*axis, angle);
}

void Transform_INTERNAL_CALL_RotateAroundLocal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    Self(self).RotateAroundLocal(*axis, angle);
}

void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    const Vector3f forward = *worldPosition - Self(self).GetPosition();
    Quaternionf rotation = Quaternionf::Identity();
    if (!LookRotationToQuaternion(forward, *worldUp, rotation))
    {
        // Straight along worldUp (or at the transform itself): the shortest arc from z, if any.
        const float length = Magnitude(forward);
        if (!(length > 1e-5f))
            return;
        Matrix3x3f turn;
        FromToRotation(turn, Vector3f(0.0f, 0.0f, 1.0f), forward / length);
        MatrixToQuaternion(turn, rotation);
    }
    Self(self).SetRotation(rotation);
}

void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformDirection(*in);
}

void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformDirection(*in);
}

void Transform_INTERNAL_CALL_TransformVector(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformVector(*in);
}

void Transform_INTERNAL_CALL_InverseTransformVector(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformVector(*in);
}

void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).TransformPoint(*in);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* in, Vector3f* out)
{
    *out = Self(self).InverseTransformPoint(*in);
}

bool Transform_get_hasChanged(ScriptingObjectPtr self)
{
    return Self(self).GetHasChanged();
}

void Transform_set_hasChanged(ScriptingObjectPtr self, ScriptingBool changed)
{
    Self(self).SetHasChanged(changed != 0);
}

// Hierarchy natives.

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    return ScriptingWrapperForObject(Self(self).GetParent());
}

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = Self(self);
    transform.SetParent(ScriptingOptionalObject<Transform>(parent), Transform::kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingBool worldPositionStays)
{
    Transform& transform = Self(self);
    transform.SetParent(ScriptingOptionalObject<Transform>(parent),
                        worldPositionStays != 0 ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    return ScriptingWrapperForObject(&Self(self).GetRoot());
}

int Transform_get_childCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetChildrenCount());
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int index)
{
    Transform& transform = Self(self);
    if (index < 0 || static_cast<std::size_t>(index) >= transform.GetChildrenCount())
        RaiseMoxelException("Transform child out of bounds");
    return ScriptingWrapperForObject(transform.GetChild(static_cast<std::size_t>(index)));
}

// The children are taken in their sibling order from a list made first: a child the transform
// refuses to let go (its game object is being destroyed, or the tree is being activated) stays,
// and the others are still detached, so the call always ends.
void Transform_DetachChildren(ScriptingObjectPtr self)
{
    Transform& transform = Self(self);
    dynamic_array<InstanceID> children(kMemTempAlloc);
    children.reserve(transform.GetChildrenCount());
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(transform.GetChild(i)->GetInstanceID());
    const InstanceID selfID = transform.GetInstanceID();
    for (InstanceID id : children)
    {
        auto* child = static_cast<Transform*>(InstanceIDToObjectOfType(id, TypeOf<Transform>()));
        if (child != nullptr && child->GetParent() != nullptr && child->GetParent()->GetInstanceID() == selfID)
            child->SetParent(nullptr, Transform::kWorldPositionStays);
    }
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    Self(self).SetSiblingIndex(0, true);
}

void Transform_SetAsLastSibling(ScriptingObjectPtr self)
{
    Self(self).SetSiblingIndex(2147483647, true);
}

void Transform_SetSiblingIndex(ScriptingObjectPtr self, int index)
{
    Self(self).SetSiblingIndex(index, true);
}

int Transform_GetSiblingIndex(ScriptingObjectPtr self)
{
    return Self(self).GetSiblingIndex();
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, MonoString* name)
{
    core::string path(kMemString);
    ScriptingStringToEngineString(path, name);
    return ScriptingWrapperForObject(Self(self).FindByPath(path.c_str(), false));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& ancestor = ScriptingObjectArgument<Transform>(parent);
    return Self(self).IsChildOf(&ancestor);
}

int Transform_get_hierarchyCapacity(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetHierarchyCapacity());
}

void Transform_set_hierarchyCapacity(ScriptingObjectPtr self, int value)
{
    Transform& transform = Self(self);
    const int count = static_cast<int>(transform.GetHierarchyCount());
    if (value < count)
    {
        ReportLogMessage(FormatString("Changing desired transform hierarchy capacity (%i) to the current "
                                      "transform count (%i)",
                                      value, count)
                             .c_str(),
                         0, "", __LINE__, kLogModeWarning, 0, 0, 0);
        value = count;
    }
    transform.SetHierarchyCapacity(static_cast<std::uint32_t>(value));
}

int Transform_get_hierarchyCount(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetHierarchyCount());
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_set_position", Transform_INTERNAL_set_position),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_localPosition",
                            Transform_INTERNAL_get_localPosition),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_set_localPosition",
                            Transform_INTERNAL_set_localPosition),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_GetLocalEulerAngles",
                            Transform_INTERNAL_CALL_GetLocalEulerAngles),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_SetLocalEulerAngles",
                            Transform_INTERNAL_CALL_SetLocalEulerAngles),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_rotation", Transform_INTERNAL_get_rotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_set_rotation", Transform_INTERNAL_set_rotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_localRotation",
                            Transform_INTERNAL_get_localRotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_set_localRotation",
                            Transform_INTERNAL_set_localRotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_localScale", Transform_INTERNAL_get_localScale),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_set_localScale", Transform_INTERNAL_set_localScale),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_lossyScale", Transform_INTERNAL_get_lossyScale),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                            Transform_INTERNAL_get_worldToLocalMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_get_localToWorldMatrix",
                            Transform_INTERNAL_get_localToWorldMatrix),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_SetPositionAndRotation",
                            Transform_INTERNAL_CALL_SetPositionAndRotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
                            Transform_INTERNAL_CALL_RotateAround),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_RotateAround", Transform_INTERNAL_CALL_RotateAround),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
                            Transform_INTERNAL_CALL_RotateAroundLocal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_TransformDirection",
                            Transform_INTERNAL_CALL_TransformDirection),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
                            Transform_INTERNAL_CALL_InverseTransformDirection),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_TransformVector",
                            Transform_INTERNAL_CALL_TransformVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_InverseTransformVector",
                            Transform_INTERNAL_CALL_InverseTransformVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_TransformPoint",
                            Transform_INTERNAL_CALL_TransformPoint),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                            Transform_INTERNAL_CALL_InverseTransformPoint),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_hasChanged", Transform_get_hasChanged),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::set_hasChanged", Transform_set_hasChanged),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_parentInternal", Transform_get_parentInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::set_parentInternal", Transform_set_parentInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::SetParent", Transform_SetParent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_root", Transform_get_root),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_childCount", Transform_get_childCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::GetChildCount", Transform_get_childCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::GetChild", Transform_GetChild),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::DetachChildren", Transform_DetachChildren),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::SetAsFirstSibling", Transform_SetAsFirstSibling),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::SetAsLastSibling", Transform_SetAsLastSibling),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::SetSiblingIndex", Transform_SetSiblingIndex),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::GetSiblingIndex", Transform_GetSiblingIndex),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::Find", Transform_Find),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::IsChildOf", Transform_IsChildOf),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_hierarchyCapacity", Transform_get_hierarchyCapacity),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::set_hierarchyCapacity", Transform_set_hierarchyCapacity),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_hierarchyCount", Transform_get_hierarchyCount),
};
} // namespace

void RegisterTransformBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
