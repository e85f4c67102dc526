#pragma once
// Test support: one scripting runtime for the whole test executable, started on first use from
// the embedding library the build makes, with the test assemblies loaded and the internal calls
// under test registered, and the scripting bridges of the object model started over the engine
// assembly. Mono cannot be started twice in a process, so it is never shut down.

#include <initializer_list>
#include <string>

#include "Runtime/Mono/MonoTypes.h"

// The raisers the probe's Raise(kind, text, number) internal call selects.
enum RaiseKind
{
    kRaiseArgument,
    kRaiseInvalidOperation,
    kRaiseNullReferenceFormatted,
    kRaiseIndexOutOfRange,
    kRaiseNotImplemented,
    kRaiseInvalidCast,
    kRaiseSecurity,
    kRaiseMoxel,
    kRaiseArgumentNull,
    kRaiseNullReferenceForSelf,
    kRaiseInNamespace,
    kRaiseObjectDisposed,
    kRaiseCreated,
    kRaiseCorlibWithList,
};

struct ScriptingTestRuntime
{
    bool started = false;
    MonoDomain* domain = nullptr;
    MonoImage* engineImage = nullptr;
    MonoImage* testsImage = nullptr;
    MonoClass* probeClass = nullptr;
};

const ScriptingTestRuntime& GetScriptingTestRuntime();

// Calls the static probe method with the given arguments and returns its managed string result
// as UTF-8, or "uncaught exception" when the method let one escape.
std::string CallProbe(const char* methodName, std::initializer_list<void*> arguments);

// A managed string's text through the runtime's own UTF-8 conversion, the reference the engine's
// conversions are checked against.
std::string RuntimeUtf8(MonoString* string);
