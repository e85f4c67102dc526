#pragma once
// The scripting host brought up the way the player brings it up, for programs that run script code
// over the engine without the player: the test executables, the fuzz targets and the benchmarks.
// Mono comes from the embedding library the build makes; the object model gets the engine's
// classes (and whatever the caller registers before they are numbered); a MonoManager over the
// named assemblies of <folder>/Managed (the first is the engine assembly) is woken so that it loads
// them. Mono cannot be started twice in a process, so it is never shut down.

#include <initializer_list>

#include "Runtime/BaseClasses/ActiveGameObjectLists.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"

namespace scriptinghost
{
// The object model as the engine brings it up; registerMore adds classes before they are numbered.
inline bool StartObjectModel(void (*registerMore)() = nullptr)
{
    if (!HasFileSystem() && CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) == nullptr)
        return false;
    if (!ObjectModuleInitialize() || !CreateEventManager())
        return false;
    CreateTransformChangeDispatch();
    CreateTransformHierarchyChangeDispatch();
    if (!Transform::RegisterFactory() || !RegisterMonoScriptFactory() || !RegisterMonoBehaviourFactory() ||
        !MonoManager::RegisterFactory())
        return false;
    RegisterAllClasses();
    if (registerMore != nullptr)
        registerMore();
    if (!GetTypeRegistry()->AssignTypeIndices())
        return false;
    CreateComponentRequirementMaps();
    if (!CreateActiveGameObjectLists())
        return false;
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    MonoBehaviour::InitializeClass();
    GetMessageHandler().ResolveCallbacks();
    Transform::InitializeClass();
    if (!CreateBehaviourManagers())
        return false;
    InitializeManagerContextTypes();
    return true;
}

// The runtime's root domain with the engine's internal calls registered; null when it did not start.
// With symbolFiles, managed stack traces take source files and lines from the symbol files beside
// the assemblies.
inline MonoDomain* StartRuntime(const char* embeddingLibrary, const char* domainName,
                                bool symbolFiles = false)
{
    if (!LoadMonoFunctions(core::string(embeddingLibrary)))
        return nullptr;
    constexpr MonoDebugFormat kMonoDebugFormatMono = 1;
    if (symbolFiles)
        mono_debug_init(kMonoDebugFormatMono);
    MonoDomain* domain = mono_jit_init_version(domainName, "v4.0.30319");
    if (domain == nullptr)
        return nullptr;
    RegisterAllInternalCalls();
    return domain;
}

// A woken MonoManager over the assemblies of folder's "Managed" folder (the first is the engine
// assembly, the others libraries; a name may stand for a reserved engine slot with kinds given).
inline MonoManager* StartManager(const char* folder, const dynamic_array<core::string>& names,
                                 const dynamic_array<std::int32_t>& kinds)
{
    FileSystem::SetCurrentDirectory(folder);
    auto* manager =
        static_cast<MonoManager*>(ProduceObject(TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
    if (manager == nullptr)
        return nullptr;
    manager->SetAssemblies(names, kinds);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return manager;
}

// The engine assembly, the editor's reserved engine slot and the script libraries named.
inline MonoManager* StartManagerWithLibraries(const char* folder,
                                              std::initializer_list<const char*> libraries)
{
    dynamic_array<core::string> names(kMemScriptManager);
    dynamic_array<std::int32_t> kinds(kMemDynamicArray);
    names.push_back(core::string("MoxelEngine.dll"));
    names.push_back(core::string("MoxelEditor.dll"));
    kinds.push_back(kEngineAssemblyKind);
    kinds.push_back(kEngineAssemblyKind);
    for (const char* name : libraries)
    {
        names.push_back(core::string(name));
        kinds.push_back(kLibraryAssemblyKind);
    }
    return StartManager(folder, names, kinds);
}

inline MonoManager* StartManager(const char* folder, std::initializer_list<const char*> assemblyNames)
{
    dynamic_array<core::string> names(kMemScriptManager);
    dynamic_array<std::int32_t> kinds(kMemDynamicArray);
    for (const char* name : assemblyNames)
    {
        names.push_back(core::string(name));
        kinds.push_back(kinds.empty() ? kEngineAssemblyKind : kLibraryAssemblyKind);
    }
    return StartManager(folder, names, kinds);
}
} // namespace scriptinghost
