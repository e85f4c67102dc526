#pragma once
// Test support: one scripting host for the whole test executable, started on first use the way the
// player starts it: the runtime from the embedding library the build makes with the internal calls
// under test registered, the local file system with its current folder in the build folder (whose
// "Managed" folder holds the engine and test assemblies), the object model with the engine's
// classes, and a MonoManager naming "MoxelEngine.dll", a reserved engine slot and
// "ScriptingTests.dll", woken so that it loads them. Mono cannot be started twice in a process, so
// it is never shut down.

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

// A test class registers with the object model before the classes are numbered: a static object of
// this type in the test's file hands its registration function over.
struct ScriptingTestClassRegistration
{
    explicit ScriptingTestClassRegistration(void (*registerClass)());
};

// Replaces every MonoManager by a new one over the standard assemblies, woken; false when it did
// not come up. For tests that run managers of their own.
bool RestartScriptingTestManager();
// For a test that runs in a child process of its own (a death test in the thread-safe style, which
// starts the executable afresh): the runtime, the object model and a MonoManager over the named
// assemblies (the first is the engine assembly) of folder's "Managed" folder, woken, in place of
// the host above. False when the runtime or the object model did not start.
bool StartChildScriptingHost(const char* folder, std::initializer_list<const char*> assemblyNames);
// The same child's object model alone, with no scripting runtime started.
bool StartChildObjectModel();
// The build folder, the host's current folder.
const char* GetScriptingTestBuildFolder();

// The probe's RaiseInsideScopes(text) internal call raises ArgumentException "deep: <text>" three
// native calls down, holding the probe mutex and three counted scopes.
int GetProbeScopeDestructions();
class Mutex;
Mutex& GetProbeMutex();

// A class of the test assembly's namespace MoxelEngine.Tests; null when there is none.
MonoClass* FindTestsClass(const char* name);

// Calls a static method of a test class with the given arguments and returns its managed string
// result as UTF-8, or "uncaught exception" when the method let one escape.
std::string CallTestsMethod(const char* className, const char* methodName,
                            std::initializer_list<void*> arguments);
// The same for the class ScriptingProbe.
std::string CallProbe(const char* methodName, std::initializer_list<void*> arguments);

// Restores the process-wide runtime choice when it goes, so that a test may change it.
class SavedScriptingRuntimeVersion
{
public:
    SavedScriptingRuntimeVersion();
    ~SavedScriptingRuntimeVersion();
    SavedScriptingRuntimeVersion(const SavedScriptingRuntimeVersion&) = delete;
    SavedScriptingRuntimeVersion& operator=(const SavedScriptingRuntimeVersion&) = delete;

private:
    int m_Version;
};

// A managed string's text through the runtime's own UTF-8 conversion, the reference the engine's
// conversions are checked against.
std::string RuntimeUtf8(MonoString* string);
