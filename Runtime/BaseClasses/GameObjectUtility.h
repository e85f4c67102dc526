#pragma once
// Utilities around game objects that the engine's own code and the script bindings share:
// creating a named game object with its components, tag searches over the active game objects,
// the main camera search, a message to every active game object, and the text that names an object
// or its place in the hierarchy. Main thread only.

#include <cstdarg>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class Transform;

// A new run-time game object: reset, named, woken with mode 4 and activated, then given the named
// components in order (AddComponents: each failure is logged and the later names still added).
// The list of further names ends with a null pointer. The game object is returned whatever the
// additions gave; null only when its memory could not be had.
GameObject* CreateGameObject(const core::string& name, const char* firstComponent, ...);
GameObject* CreateGameObjectV(const core::string& name, const char* firstComponent, va_list names);
// As CreateGameObject, with the hide flags set before the reset and the activation only when asked;
// the components are added either way.
GameObject* CreateGameObjectWithHideFlags(const core::string& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...);
// Reset, name, wake with mode 4 and activate a game object made by other means; the inactive form
// leaves out the activation.
void FinishGameObjectCreation(GameObject& go, const core::string& name);
void FinishGameObjectCreationInactive(GameObject& go, const core::string& name);

// The oldest active game object whose tag is tag; null when none. Inactive game objects are never
// found.
GameObject* FindGameObjectWithTag(int tag);
// Every active game object whose tag is tag, oldest first, appended to out.
void FindGameObjectsWithTag(int tag, dynamic_array<GameObject*>& out);
// The tag of the main camera.
constexpr int kMainCameraTag = 5;
// Of the active game objects tagged as main camera, oldest first, the first one's camera component
// that is enabled; null when none qualifies or no camera class is registered.
Component* FindMainCamera();

// Delivers the message to every game object that is active in the hierarchy. The game objects are
// taken by instance ID before the first delivery: ones created meanwhile are not visited, ones
// destroyed by an earlier receiver are skipped.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

// The transform of a game object, or of a component's game object; null for anything else, a null
// object and a detached component.
Component* GetTransformOfObject(Object* object);
// Appends go, its components and, recursively, its children's game objects, leaving out every
// object whose hide flags share a bit with excludedHideFlags (and the subtree of such a game object
// or transform). Null components are skipped.
void CollectHierarchyObjects(GameObject& go, int excludedHideFlags, dynamic_array<Object*>& out);

// "name (MoxelEngine.ClassName)"; a script behaviour names its script's namespace-qualified class.
// "null" for a null object.
core::string GetObjectDescription(Object* object);
// The names from the root down to the object's game object, separated by "/"; empty for an object
// that is neither a game object nor an attached component.
core::string GetHierarchyPath(Object* object);
// The path quoted after "Scene hierarchy path "; empty when the path is.
core::string GetHierarchyPathDescription(Object* object);
