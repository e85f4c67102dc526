#pragma once
// Managed classes and methods found by name. Two forms: the find form gives null (or the empty
// method handle) silently, the require form also logs an error. Nothing is cached and nothing
// locks. The attribute queries ask the engine assembly's AttributeHelperEngine about a script
// class. Main thread, or any thread attached to the runtime for the lookups.

#include "Runtime/Mono/ScriptingMethods.h"

// The class of that name in the namespace of the assembly (its file name, "X.dll"). A nested class
// is named with its enclosing classes, each followed by '/': "Outer/Inner". An empty last part
// ("Outer/") names the enclosing class; an empty part between two '/' names nothing.
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
// Logs "Unable to find type [%s]%s.%s" when there is none.
ScriptingClassPtr RequireScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);

// The method of that name (any parameter count) in the class or its bases; the class as
// FindScriptingClass finds it.
ScriptingMethodHandle FindScriptingMethod(const char* assemblyName, const char* nameSpace,
                                          const char* className, const char* methodName);
// Logs "Unable to find method %s in [%s]%s.%s" when the class or the method is missing.
ScriptingMethodHandle RequireScriptingMethod(const char* assemblyName, const char* nameSpace,
                                             const char* className, const char* methodName);
// The same with the class looked up without nested names.
ScriptingMethodHandle FindScriptingMethodInAssemblyClass(const char* assemblyName, const char* nameSpace,
                                                         const char* className, const char* methodName);
// In a class and its bases: any parameter count, or filtered by ScriptingMethodSearchFlags. Empty
// handle for a null class.
ScriptingMethodHandle FindScriptingMethodByName(ScriptingClassPtr klass, const char* methodName);
ScriptingMethodHandle FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* methodName,
                                                   int flags);
// Declared by the class or one of its bases below stopClass; stopClass itself is searched only
// when it is the class.
ScriptingMethodHandle FindScriptingMethodBelowClass(const char* methodName, ScriptingClassPtr klass,
                                                    ScriptingClassPtr stopClass);

// The first class up from klass that is neither a generic definition nor an instance of one;
// stopClass (which lies on klass's parent chain) as soon as the walk reaches it.
ScriptingClassPtr GetFirstNonGenericClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Static methods found by namespace, class and method name: the class in the core library, else
// in the loaded assemblies in their order. FindEngineMethod searches the namespaces "MoxelEngine",
// "MoxelEditor" and "MoxelEditorInternal" in turn. Null when nothing is found.
MonoMethod* FindMethodByNames(const char* nameSpace, const char* className, const char* methodName);
MonoMethod* FindEngineMethod(const char* className, const char* methodName);

// What the engine assembly's AttributeHelperEngine says of a script class; a managed exception is
// logged and gives the empty answer (null, 0). Need the MonoManager.
// The class up the class's ancestry that forbids a second component of its kind, or null.
ScriptingClassPtr GetDisallowingParentScriptClass(ScriptingClassPtr klass);
// The System.Type array of the components the class requires, or null.
MonoArray* GetRequiredComponentTypes(ScriptingClassPtr klass);
// The execution order the class declares, 0 when it declares none.
int GetDefaultScriptExecutionOrder(ScriptingClassPtr klass);
