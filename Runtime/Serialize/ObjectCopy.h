#pragma once
// An object's serialized state without any file: written to and read from a byte array through
// the stream visitors, compared between objects, copied from one object into another of the same
// class, and its current layout's type tree. Also the walk that gathers the objects of a
// game-object hierarchy through the references that link it (component lists, owners, children).
// Everything runs synchronously on the calling thread (the main thread in every use) and keeps
// nothing behind. Copies and comparisons use kTransferCopyThroughMemory, so bodies leave out what
// must not travel with a copy (a component's owner, a game object's component list).

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Serialize/TransferFlags.h"

class Object;
class TypeTree;

using InstanceIDSet =
    std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, kMemSerialization>>;

// Replaces out's contents by the object's stream. False, with "Error while writing serialized
// data.", when the stream could not be completed; out then holds what was written.
bool WriteObjectToVector(Object& object, dynamic_array<std::uint8_t>& out,
                         TransferFlags flags = kTransferCopyThroughMemory);
// Reads the object's state from the stream in (allocating under the object's label); it does not
// awake the object. False, with "Error while reading serialized data.", when the read went past
// the end of in. Reading fewer bytes than in holds is not an error.
bool ReadObjectFromVector(Object& object, const dynamic_array<std::uint8_t>& in, TransferFlags flags);

// Replaces out by the type tree of the object's current layout (out keeps its memory label).
// False when the tree could not be built completely.
bool GenerateTypeTree(Object& object, TypeTree& out, TransferFlags flags = kTransferCopyThroughMemory);

// True when both objects serialize to the same bytes.
bool IsSerializedDataEqual(Object& a, Object& b);

// Gives destination the serialized state of source, then checks and awakes it (mode 0). Refused,
// with "Source and Destination Types do not match", for objects of different classes or, for
// classes whose layout depends on the instance, different type trees. A source whose stream could
// not be written leaves the destination untouched. False whenever the copy did not complete.
bool CopySerializedData(Object& source, Object& destination);
// CopySerializedData only when the two serialize differently; true when they are equal after it.
bool CopySerializedDataIfDifferent(Object& source, Object& destination);
// CheckConsistency, then AwakeFromLoad with the default mode.
void CheckConsistencyAndAwake(Object& object);

// Adds the root's instance ID and those of every object reachable from it through hierarchy
// references (meta flag 0x40) to ids. Objects that no longer exist and cannot be loaded are
// skipped. The walk keeps its own list of objects to visit, so a deep hierarchy needs no deep
// call stack.
void CollectObjectHierarchy(Object& root, InstanceIDSet& ids);
// Appends the collected objects that exist to out, in ascending instance-ID order.
void CollectObjectHierarchyObjects(Object& root, dynamic_array<Object*>& out);
