#pragma once
// RuntimeInitializeOnLoadManager: the global manager of manager slot 18 that lists the static script
// methods a game runs around its first scene, in four lists: the engine's and then the game's
// "before" methods run once the first scene's objects are in place and before any of them awakes;
// the engine's and then the game's "after" methods run once the scripts heard that the scene
// loaded. Loads requested by scripts run none of them. The tables are read from the global-managers
// file and never change; each method is found through the scripting host by assembly, namespace,
// class and method name, and one that is missing is skipped. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class LoadedObjectAwakeQueue;

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300)

    static constexpr int kLayoutVersion = 1;

    // A class that owns at least one listed method.
    struct ClassInfo
    {
        MOXEL_DECLARE_SERIALIZE(ClassInfo)

        std::int32_t m_AssemblyNameIndex = 0;
        std::int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        // Carried for the tools that made the tables; the player does not read them.
        std::int32_t m_NumOfMethods = 0;
        std::int32_t m_MethodIndex = 0;
        bool m_IsMoxelClass = false;
    };

    struct ClassMethodInfo
    {
        MOXEL_DECLARE_SERIALIZE(ClassMethodInfo)

        std::int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        // Carried; the order lists already say in which order the methods run.
        std::int32_t m_OrderNumber = 0;
    };

    explicit RuntimeInitializeOnLoadManager(MemLabelIdentifier label);
    ~RuntimeInitializeOnLoadManager() override = default;

    // Attaches the factory and the class hooks to the core record of ClassID 300 (a run-time
    // initialisation entry of this file does so at start-up).
    static bool RegisterFactory();
    // The class hooks: the "before" lists ride on the scene integration's before-awake callbacks.
    static void InitializeClass();
    static void CleanupClass();
    // The before-awake callback of a scene's integration: the "before" lists for the first scene,
    // nothing for any other load.
    static void OnSceneIntegratedBeforeAwake(int sceneHandle, LoadedObjectAwakeQueue& objects, int mode);

    // The engine's list, then the game's: the "before" lists when beforeSceneLoad is set, else the
    // "after" lists.
    void ExecuteInitializeOnLoad(bool beforeSceneLoad);
    // Finds and calls the listed methods in list order. An index outside the tables is skipped with
    // a warning; a missing class or method silently; a managed exception is logged by the call and
    // the run goes on.
    void ExecuteMethods(const dynamic_array<std::int32_t>& methodIndices);

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    dynamic_array<core::string> m_AssemblyNames;
    // An empty name stands for the global namespace.
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    // Indices into m_ClassMethodInfos, each list in the order its methods run.
    dynamic_array<std::int32_t> m_BeforeMoxelMethodExecutionOrders;
    dynamic_array<std::int32_t> m_AfterMoxelMethodExecutionOrders;
    dynamic_array<std::int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<std::int32_t> m_AfterMethodExecutionOrders;

private:
    void ExecuteMethod(std::int32_t methodIndex);
};

// The manager of slot 18, for callers that run after the early managers loaded.
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();
// The same or null when the slot is empty.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

// The "after" lists once the first scene has loaded; nothing when slot 18 is empty. The player's
// first-scene load calls it at the end of its completion.
void RunAfterFirstSceneLoadMethods();
