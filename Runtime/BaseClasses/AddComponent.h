#pragma once
// Adding components to a game object under the component rules. Adding first plans: from the
// requested class it follows the required classes (ComponentRequirements.h) and, for script
// behaviours, what their scripts declare, refusing with a message when a rule is broken; the plan
// lists requirements before the classes that need them and the requested class last. Then each
// planned component is made, attached, reset, announced with "OnDidAddComponent" and woken with
// mode 4. A planned component that cannot be made (or that script code destroys meanwhile) is
// skipped with its message: the others are still made and stay, and the add answers the last one,
// the requested class itself (null when that one failed). Script code that destroys the game object
// ends the add at once. Main thread only. Checking operations take an
// optional error string: null only answers; given, a refusal stores its message there (creation
// messages are appended).

#include <cstdarg>

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// Sent to the game object after a component was added; carries the component (type Component).
extern MessageIdentifier kOnDidAddComponent;

// One planned component: the class and, for a script behaviour, its managed class (may be null).
struct ComponentToAdd
{
    const TypeInfo* type;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<ComponentToAdd> ComponentsToAdd;

// The component made for type, or null (the message is in error). A null type gives null with
// error untouched.
Component* AddComponent(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                        core::string* error);
// By engine class name (a leading "MoxelEngine." is dropped) or, failing that, by script class name.
Component* AddComponent(GameObject& go, const char* className, core::string* error);
// Each name in turn, until a null pointer; every failure is logged as an error and the later names
// are still added.
void AddComponents(GameObject& go, const char* firstClassName, ...);
void AddComponentsV(GameObject& go, const char* firstClassName, va_list names);

// Whether the game object may take one more component of the class by the rules on repetition and
// conflicts (requirements not considered).
bool CanAddComponent(const GameObject& go, const TypeInfo* type);
// Whether a plan for the class can be made and holds a transform class.
bool AddingComponentAddsTransform(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass);
// The first component (list order) of a class that conflicts with type; null when none.
Component* FindConflictingComponent(GameObject& go, const TypeInfo* type);
// Reset, reset from the owner, woken with mode 0: for components attached by other means.
void ResetAndAwake(Object& object);

// The creation of one planned entry; null on failure (message in error when given, none when
// script code destroyed the new component while its script was set, while the game object heard of
// it or while it woke). script may be null.
Component* CreateAndAttachComponent(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                                    Object* script, core::string* error);

// Planning. Each returns false on a refusal, with its message in error when given.
bool CollectComponentsToAdd(GameObject& go, const TypeInfo* type, ScriptingClassPtr scriptClass,
                            ComponentsToAdd& plan, ComponentsToAdd& pending, core::string* error);
bool CollectRequiredScriptComponents(GameObject& go, ScriptingClassPtr scriptClass, ComponentsToAdd& plan,
                                     ComponentsToAdd& pending, core::string* error);
bool CheckRequiredComponentNotAbstract(GameObject& go, const TypeInfo* required, core::string* error);
// True when allowed; when refused, attributed is the class declaring single inclusion and
// existing the class of the behaviour already there.
bool CheckScriptSingleInstance(GameObject& go, ScriptingClassPtr scriptClass, ScriptingClassPtr& attributed,
                               ScriptingClassPtr& existing);
bool CanAddScriptBehaviour(Object* script, core::string* error);
// The component's managed class (its script class for a behaviour) is klass or derives from it.
bool ComponentIsOfClass(const Component& component, ScriptingClassPtr klass);
// Gives the behaviour its script (or class without one); whether the behaviour still exists.
bool SetScriptAndCheckAlive(Component& behaviour, ScriptingClassPtr scriptClass, Object* script);
