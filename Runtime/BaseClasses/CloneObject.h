#pragma once
// Copying engine objects at run time (instantiation). A game object is copied with its whole
// subtree and every component; a component attached to a game object copies that game object's
// subtree and gives back the copy of the component; any other object is copied alone. Copies get
// new run-time instance IDs under the instance-ID lock, take their serialized state through a
// memory stream, have references among the copied set pointed at the copies (references outside
// it keep their targets), and are woken together through an awake queue with mode 4 after the
// returned object was named "<name>(Clone)" and placed. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Object;
class Transform;

// One produced copy: the instance ID of its source and its own.
struct CloneRemapPair
{
    InstanceID source;
    InstanceID copy;
};
// Every copy of one clone operation; sorted by source ID once all copies exist.
using CloneRemapTable = dynamic_array<CloneRemapPair>;

// The awake copy of source, named with "(Clone)" appended, without a parent.
Object* CloneObject(Object& source);
// The same, placed as the last child of parent; with instantiateInWorldSpace the copy keeps the
// source's world position, rotation and scale, otherwise the source's local values apply under
// parent. A parent whose game object is being destroyed is refused with an error and the copy
// becomes a root.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool instantiateInWorldSpace);
// The awake copy as a new root at the given world position and rotation.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The awake copy as the last child of parent at the given world position and rotation; a root
// (with an error) when parent's game object is being destroyed.
Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// The steps the four operations are made of. CloneObjectImpl gives the copy of source, filled
// and placed under parent (or a root) but neither renamed nor awake; the table receives every
// copy. Null when source could not be copied.
Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& table);
// CloneObjectImpl, the "(Clone)" name, then the world position and rotation of the copy's
// transform, if it has one.
Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, CloneRemapTable& table);
// Clears the hide flags of every copy and wakes them all with mode 4 in the awake queue's class
// order. A transform result is found again through its game object afterwards (null when waking
// destroyed it).
void AwakeAndActivateClones(Object*& result, const CloneRemapTable& table);
// Gives the transform of copy the world position, rotation and scale of the transform of source;
// nothing when either has none.
void CopyWorldTransform(Object& source, Object& copy);
