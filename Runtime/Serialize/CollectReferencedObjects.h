#pragma once
// The reference-collecting traversal: an object's instance ID and those of every object it
// references, transitively, through the objects' reference-remapping transfers. Only live objects
// are followed (nothing is loaded); a referenced ID without a live object is collected but not
// entered. Main thread.

#include <set>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/STLAllocator.h"

class Object;

template <MemLabelIdentifier Label>
using InstanceIDOrderedSet = std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, Label>>;

// Adds to out; IDs already in out are not followed again.
void CollectReferencedObjects(Object& object, InstanceIDOrderedSet<kMemSceneManager>& out);
