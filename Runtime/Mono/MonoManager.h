#pragma once
// The scripting host's record of script assets and script assemblies: the list of every script
// asset known to the player (MonoScript instance IDs, kept sorted), the script assemblies by name,
// and the lookups built on them: a script by managed class or by class name, a managed class by
// assembly, namespace and name, and the managed class standing for an engine class. One manager
// lives while the scripting runtime runs (StartScriptingBridges makes it); main thread only.

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoTypes.h"

class MonoScript;
struct TypeInfo;

// The namespace of the engine's managed classes.
constexpr const char* kEngineManagedNamespace = "MoxelEngine";

class MonoManager
{
public:
    // engineImage is the loaded engine assembly; its MonoBehaviour and Object classes are looked up
    // once here.
    explicit MonoManager(MonoImage* engineImage);

    // Lists an assembly under name (its file name, "X.dll") for FindClassInAssembly. False when
    // the list could not grow.
    bool AddScriptAssembly(const char* name, MonoImage* image);
    // The class named className in nameSpace of the assembly assemblyName: "mscorlib.dll" is the
    // core library, a listed name its image; any other name is asked of the runtime as an already
    // loaded assembly (without a ".dll" extension). Null when the assembly or class is not found.
    // Nested classes are named with their enclosing classes, separated by '/'.
    MonoClass* FindClassInAssembly(const core::string& className, const core::string& nameSpace,
                                   const core::string& assemblyName) const;
    // The class in the core library, else in the listed assemblies in the order they were listed.
    MonoClass* FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const;

    // Enters a script's ID into the sorted list once; zero is ignored.
    bool InsertScriptInstanceID(InstanceID id);
    const dynamic_array<InstanceID>& GetScripts() const { return m_Scripts; }

    // The first listed script whose class is klass; a null class matches the first script without
    // a class. Entries that no longer name a script are passed over.
    MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass) const;
    // The first listed script of that class name; a name with dots is split at its last dot into
    // namespace and class name, and both must match.
    MonoScript* FindMonoScriptByClassName(const core::string& name) const;

    // The managed class of the engine class's name or, when it has none, of its nearest base class
    // that has one; only classes derived from the managed Object count. Null for null.
    ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type) const;
    // The engine assembly's class of that name in the first engine namespace that has one.
    MonoClass* FindEngineClassByName(const char* name) const;

    MonoImage* GetEngineImage() const { return m_EngineImage; }
    // The core-library table of the current domain (CorlibScriptingClasses.h).
    CorlibScriptingClasses& GetCorlibScriptingClasses() { return m_CorlibClasses; }
    MonoClass* GetMonoBehaviourClass() const { return m_MonoBehaviourClass; }
    MonoClass* GetObjectClass() const { return m_ObjectClass; }

private:
    struct ScriptAssembly
    {
        core::string name;
        MonoImage* image;
    };

    MonoScript* ScriptAt(std::size_t index) const;

    MonoImage* m_EngineImage;
    MonoClass* m_MonoBehaviourClass;
    MonoClass* m_ObjectClass;
    dynamic_array<InstanceID> m_Scripts;
    dynamic_array<ScriptAssembly> m_Assemblies;
    CorlibScriptingClasses m_CorlibClasses;
};

// Null while no scripting runtime runs.
MonoManager* GetMonoManagerPtr();
void SetMonoManager(MonoManager* manager);

// The usability of a class as a script component class: a ScriptTypeStatus, or kScriptTypeMissing
// for a null class and kScriptTypeNotABehaviour for a class that does not derive from the engine's
// MonoBehaviour.
constexpr int kScriptTypeNotABehaviour = -2;
constexpr int kScriptTypeMissing = -7;
int ClassifyScriptClass(MonoClass* klass, MonoClass* monoBehaviourClass);

// The warning for a script type that cannot make a script component, naming the class ("Unknown"
// for an empty name); empty for usable types and unknown values.
core::string GetScriptTypeWarning(int scriptType, const core::string& className);
