#pragma once
// The core library's classes and methods that the scripting host uses everywhere, looked up once
// per scripting domain: filled when a domain has been loaded, zeroed before it unloads. The table
// lives in the MonoManager; between an unload and the next load every entry is null and must not
// be read. Main thread.

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingMethods.h"

struct CorlibScriptingClasses
{
    // The engine assembly's image (that of its managed Object class).
    MonoImage* engineImage = nullptr;
    // The runtime's own System.Enum class.
    MonoClass* enumClass = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* systemObject = nullptr;
    MonoClass* systemType = nullptr;
    MonoClass* valueType = nullptr;
    MonoClass* attribute = nullptr;
    MonoClass* fixedBufferAttribute = nullptr;
    MonoClass* intPtr = nullptr;
    MonoClass* uInt16 = nullptr;
    MonoClass* uInt32 = nullptr;
    MonoClass* uInt64 = nullptr;
    MonoClass* int16 = nullptr;
    MonoClass* int32 = nullptr;
    MonoClass* int64 = nullptr;
    MonoClass* boolean = nullptr;
    MonoClass* multicastDelegate = nullptr;
    MonoClass* attributeUsageAttribute = nullptr;
    MonoClass* hashtable = nullptr;
    MonoClass* arrayList = nullptr;
    MonoClass* dateTime = nullptr;
    MonoClass* iDictionary = nullptr;
    MonoClass* iList = nullptr;
    MonoClass* sByte = nullptr;
    MonoClass* byte = nullptr;
    MonoClass* character = nullptr;
    MonoClass* string = nullptr;
    MonoClass* single = nullptr;
    // float[]
    MonoClass* singleArray = nullptr;
    MonoClass* systemDouble = nullptr;
    ScriptingMethodHandle iEnumeratorMoveNext;
    ScriptingMethodHandle iEnumeratorGetCurrent;
    ScriptingMethodHandle iDisposableDispose;
};

// The table of the MonoManager, which must exist.
CorlibScriptingClasses& GetCorlibScriptingClasses();

// Looks every class and method up again; a class that is missing is reported and left null.
void LoadCorlibScriptingClasses(CorlibScriptingClasses& table);
// After a domain and its assemblies are loaded: the domain-load callbacks, then the table, whose
// engine image is that of the engine's managed Object class.
void OnScriptingDomainLoaded(CorlibScriptingClasses& table);
// Before a domain unloads: the domain-unload callbacks, then every entry is cleared.
void OnScriptingDomainUnloading(CorlibScriptingClasses& table);
