#pragma once
// Test helper for the executables that load the player's first scene over the real scripting
// runtime: the engine starts as the player starts it, on a scratch data folder holding the engine
// assembly, a game assembly ("Assembly-CSharp.dll") built for the test, the global managers and
// the levels the test writes with the build's own writers.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Tests/Support/ScratchFolder.h"

template <class T>
T* MakeObject()
{
    return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemManager, kCreateObjectDefault));
}

// Writes "globalgamemanagers" with the scripting manager naming the game's assembly, the build
// settings listing the scenes and one more manager at its global index, and
// "globalgamemanagers.assets" with an empty preload data.
bool WriteFirstSceneManagers(const std::string& folder, std::initializer_list<const char*> scenes,
                             Object& manager, int managerIndex);

// The same with a delayed-call manager as the one more manager.
bool WriteFirstSceneManagersWithDelayedCalls(const std::string& folder, std::initializer_list<const char*> scenes);

// The text the static method Take of the game assembly's class returns (a probe log that empties
// itself); "no log" when the class or method is missing, "Take threw" when it threw.
std::string TakeScriptLog(const char* className, const char* nameSpace);

// The scripting runtime first, as the player loads it before its engine; then the engine, the
// assemblies and the data the test writes, and the scripting manager, the build settings and the
// test's own manager read from it (the scripting manager loads the assemblies as it wakes).
class FirstSceneEngine : public testing::Environment
{
public:
    void SetUp() final;
    void TearDown() final;

    static bool IsStarted() { return s_Started; }

protected:
    // The game assembly is the one built into the managed folder's `gameAssemblyFolder`.
    FirstSceneEngine(const char* domainName, const char* gameAssemblyFolder, int managerIndex);

    // Internal calls of the test's own scripts, registered with the engine's.
    virtual void RegisterTestCalls() {}
    // The global managers and the levels, written before the managers load.
    virtual bool WriteData(const std::string& folder) = 0;
    // Runs once the managers loaded; a fatal failure here leaves the engine not started.
    virtual void AfterManagersLoaded(const std::string& folder) = 0;

private:
    ScratchFolder m_Folder;
    const char* m_DomainName;
    const char* m_GameAssemblyFolder;
    int m_ManagerIndex;
    static inline bool s_Started = false;
};
