#pragma once
// Destroying objects at once under the rules that keep the object graph sound while callbacks run:
// no immediate destruction while DisallowFlags bit 1 is set, none of a game object (or of one of
// its components) while it is being activated or deactivated, none of an object already being
// destroyed, none of an asset bundle or of a game object's transform, and no removal of a
// component that another component of the same game object requires. Refusals are one logged
// error each and change nothing. A game object takes its whole subtree with it: every game object
// and component is notified first, then they are deleted children first in batches of up to 256
// objects per hold of the instance-ID lock. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/Containers/String.h"

class Component;
class GameObject;
class Object;

// Logs "Destroying object ... is not allowed at this time." and answers false for an object with
// hide flag 64; true otherwise (and for null).
bool CheckDestroyAllowed(Object* object);
// Null does nothing; refusals are logged. Script callers run CheckDestroyAllowed first.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck);
// Whether no other component of its game object requires the component (or another component of
// exactly its class stays). A refusal's message goes to error when given.
bool CanRemoveComponent(Component& component, core::string* error);

// The game object and its subtree: deactivated (operation 2), notified, detached from the parent,
// deleted children first. Refused with an error, after the deactivation, while any game object of
// the subtree is being activated or deactivated.
void DestroyGameObjectHierarchy(GameObject& go);
// Notifies the subtree that it is being destroyed and adds the number of objects to delete.
void PrepareHierarchyForDestroy(GameObject& go, std::uint64_t& objectCount);
// Queues the subtree's objects, children before parents and each game object's components before
// it. While any game object of the subtree is being activated or deactivated it is reported and
// nothing is queued.
void DeleteHierarchyObjects(GameObject& go, BatchDelete& batch);
// Deletes the game objects of the subtree with their components under the instance-ID lock,
// children first; sends and checks nothing. A game object under a parent leaves it first (refused
// with an error when the transform class installed no way to do so).
void DeleteGameObjectHierarchyUnlocked(GameObject& go);

// The steps of destroying one component without its rules: deactivated with operation 1 when its
// game object is active, told it will be destroyed, taken off the list and deleted; stops silently
// when callbacks destroyed it meanwhile. For code that undoes components it made itself.
void DestroyComponentWithoutRules(Component& component);
