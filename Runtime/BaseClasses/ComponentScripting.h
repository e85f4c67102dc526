#pragma once
// What adding and destroying components need of the scripting host for script behaviours (the
// MonoBehaviour class) and their script assets: a behaviour's managed class and destroy state, a
// script asset's class and status, the host's class tests, and the requirement and single-instance
// attributes that script classes declare. The host installs one ComponentScriptingBridge; until it
// does, no script is known, no behaviour has a class and no script class requires anything.
// Main thread only, like the scripting runtime.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class Component;
class Object;
struct MonoClass;
struct TypeInfo;

// A managed class; null means none.
typedef MonoClass* ScriptingClassPtr;

// The kind of script class a script asset stands for: 0 to 2 can make script objects, negative
// values cannot.
enum MonoScriptType : int
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    // A further valid kind, which the player never assigns.
    kScriptTypeOtherValid = 2,
    // The script has no class information yet (it was not woken, or its code did not compile).
    kScriptTypeNotCompiled = -1,
    kScriptTypeNotABehaviour = -2,
    // No class of the script's name exists; the player never assigns it.
    kScriptTypeClassNotFound = -3,
    kScriptTypeAbstract = -4,
    // The player never assigns it: the runtime reports interfaces as abstract classes.
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
    kScriptTypeMissing = -7,
};

class ComponentScriptingBridge
{
public:
    virtual ~ComponentScriptingBridge() = default;

    // Script behaviours (components whose class is MonoBehaviour).
    virtual ScriptingClassPtr GetBehaviourClass(const Component& behaviour) = 0;
    // The class name of the behaviour's script, else of its managed class, else empty.
    virtual core::string GetBehaviourScriptClassName(const Component& behaviour) = 0;
    // True once the behaviour was told it is about to be destroyed.
    virtual bool IsBehaviourDestroyNotified(const Component& behaviour) = 0;
    // Both may run managed code, which may destroy the behaviour.
    virtual void SetBehaviourScript(Component& behaviour, InstanceID script) = 0;
    virtual void SetBehaviourClass(Component& behaviour, ScriptingClassPtr klass) = 0;
    // Gives a fresh copy the source's script (or, without one, its class) before the source's
    // data is read into it. May run managed code.
    virtual void CopyBehaviourScript(Component& copy, const Component& source) = 0;
    // The full class name (namespace "." class) of the script the behaviour's script reference
    // names, when that script is loaded now; else empty. Never loads; safe on the loading thread.
    virtual core::string GetBehaviourLoadedScriptFullName(const Component&) { return core::string(); }
    // The instance ID the behaviour's script reference holds; 0 without one.
    virtual InstanceID GetBehaviourScript(const Component&) { return 0; }
    // For a behaviour just produced from a file, before its data is read: stores the script ID and
    // builds the binding from the object found under it (its class when it is a script asset, no
    // class otherwise). May run managed code.
    virtual void BindProducedBehaviourScript(Component&, InstanceID /*script*/, Object* /*found*/) {}

    // Script assets.
    virtual Object* FindScriptForClass(ScriptingClassPtr klass) = 0;
    // A new run-time script asset for a class that has none, listed with the scripting host;
    // null when the host makes none.
    virtual Object* CreateScriptForClass(ScriptingClassPtr) { return nullptr; }
    // By class name; a name with dots is namespace, last dot, class name.
    virtual Object* FindScriptByClassName(const char* name) = 0;
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;
    virtual core::string GetScriptClassName(Object& script) = 0;
    // A MonoScriptType; kScriptTypeNotCompiled also for a script without class information.
    virtual int GetScriptTypeStatus(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;

    // Classes.
    // The managed class that stands for a native engine class, or null.
    virtual ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type) = 0;
    // True also when klass is parent.
    virtual bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent) = 0;
    virtual const char* GetClassName(ScriptingClassPtr klass) = 0;
    virtual const char* GetClassNamespace(ScriptingClassPtr klass) = 0;
    // The classes the script class declares it requires, null entries kept where the managed array
    // held null; false when the managed answer was null (no requirement).
    virtual bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) = 0;
    // The class in klass's ancestry that allows only one instance per game object, or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) = 0;
};

// Null uninstalls; the caller keeps ownership.
void SetComponentScriptingBridge(ComponentScriptingBridge* bridge);
ComponentScriptingBridge* GetComponentScriptingBridge();

// The MonoBehaviour class record, and whether a component is a script behaviour.
const TypeInfo* GetScriptBehaviourType();
bool IsScriptBehaviour(const Component& component);

// The safe forms used by the object model: without a bridge they answer null, false or empty.
ScriptingClassPtr GetScriptBehaviourClass(const Component& behaviour);
bool IsScriptBehaviourDestroyNotified(const Component& behaviour);
void CopyScriptBehaviourScript(Component& copy, const Component& source);
core::string GetScriptBehaviourLoadedScriptFullName(const Component& behaviour);
InstanceID GetScriptBehaviourScript(const Component& behaviour);
void BindProducedScriptBehaviourScript(Component& behaviour, InstanceID script, Object* found);
Object* FindScriptForClass(ScriptingClassPtr klass);
// The class's script asset, made first when the host lists none.
Object* FindOrCreateScriptForClass(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
