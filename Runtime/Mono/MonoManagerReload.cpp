// Loading the game's assemblies: the reload in its two halves, the load of each assembly file, and
// the domain's tables afterwards.

#include <chrono>
#include <cstdint>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridges.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char kManagedFolder[] = "Managed";
// Where the load failure of a script assembly is reported from, and how.
constexpr const char kLoadFailureFile[] = "Runtime/Mono/MonoManager";
constexpr int kLoadFailureLine = 945;
constexpr int kLoadFailureMode = 68;

// A clock that never steps, so that the reload's time is never negative.
std::uint64_t MonotonicNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

ScriptSerializationCacheReset* s_SerializationCacheReset = nullptr;

core::string ManagedPath(const core::string& name)
{
    core::string path(kManagedFolder);
    path.append("/");
    path.append(name);
    return path;
}
} // namespace

void SetScriptSerializationCacheReset(ScriptSerializationCacheReset* reset)
{
    s_SerializationCacheReset = reset;
}

void MonoManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    ReloadRecord record;
    if (BeginReloadAssembly(record) == kReloadStopped)
        return;
    EndReloadAssembly(record, GetAssemblyLoadMask());
}

AssemblyLoadMask MonoManager::GetAssemblyLoadMask() const
{
    AssemblyLoadMask mask(m_AssemblyNames.size());
    mask.Set(0);
    for (std::size_t i = 2; i < m_AssemblyNames.size(); ++i)
        mask.Set(i, PathIsFileCreated(ManagedPath(m_AssemblyNames[i])));
    return mask;
}

void MonoManager::DropScriptInstancesAndWrappers(ReloadRecord& record) const
{
    Object::FindInstanceIDsOfType(TypeOf<MonoBehaviour>(), record.behaviours, false);
    for (InstanceID id : record.behaviours)
    {
        if (MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(InstanceIDToObject(id, false)))
            behaviour->ReleaseInstance();
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Object>(), objects, false);
    for (Object* object : objects)
    {
        if (object->GetScriptingHandle().HasTarget())
            object->SetScriptingWrapper(nullptr);
    }
}

int MonoManager::BeginReloadAssembly(ReloadRecord& record)
{
    LogPrintf("Begin MonoManager ReloadAssembly\n");
    if (!IsMonoRuntimeInitialized())
    {
        ReportLogMessage("The scripting runtime is not running: the game's assemblies cannot be loaded.", 0,
                         __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return kReloadStopped;
    }
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->WaitForAllOperations();
    record.startNanoseconds = MonotonicNanoseconds();
    if (!m_ScriptImages.empty())
    {
        // Going on would drop every script instance of the running game.
        ReportLogMessage("Reload Assembly may not be called multiple times in the player", 0, __FILE__, __LINE__,
                         kLogModeError, GetInstanceID(), 0, 0);
        return kReloadStopped;
    }

    DropScriptInstancesAndWrappers(record);
    for (MonoImage*& image : m_ScriptImages)
        image = nullptr;
    StopScriptingBridges();
    OnScriptingDomainUnloading(m_CorlibClasses);

    mono_security_set_core_clr_platform_callback(&IsPlatformAssemblyCallback);
    mono_security_set_mode(0);
    mono_verifier_set_mode(0);
    mono_moxel_socket_security_enabled_set(0);

    AssemblyLoadMask engineOnly(2);
    engineOnly.Set(0);
    const bool failed = LoadAssemblies(engineOnly);
    mono_gc_collect(mono_gc_max_generation());
    if (!failed)
        return kReloadEngineLoaded;
    for (std::size_t i = 0; i < 2 && i < m_ScriptImages.size(); ++i)
        m_ScriptImages[i] = nullptr;
    ClearClassTypeMaps();
    m_CorlibClasses = CorlibScriptingClasses();
    return kReloadStopped;
}

bool MonoManager::EndReloadAssembly(ReloadRecord& record, const AssemblyLoadMask& mask)
{
    const bool failed = LoadAssemblies(mask);
    OnDomainLoaded();
    RebuildClassTypeMaps();
    StartManagedSynchronizationContext();
    // The layouts cached for the classes of the old domain name classes that are gone.
    if (s_SerializationCacheReset != nullptr)
        s_SerializationCacheReset();
    GetGlobalCallbackLists().scriptDomainReloaded.Invoke();

    dynamic_array<Object*> leftovers(kMemTempAlloc);
    Object::FindObjectsOfTypes(leftovers, TypeOf<MonoBehaviour>(), TypeOf<MonoScript>(), nullptr);
    if (!leftovers.empty())
        ReportLogMessage("Instances of MonoBehaviour or MonoScript found during assembly reload.", 0, __FILE__,
                         __LINE__, kLogModeError, GetInstanceID(), 0, 0);

    GetGlobalCallbackLists().scriptReloadCompleted.Invoke();
    const double seconds = static_cast<double>(MonotonicNanoseconds() - record.startNanoseconds) * 1e-9;
    LogPrintf("- Completed reload, in %6.3f seconds\n", seconds);
    return failed;
}

MonoAssembly* MonoManager::LoadAssemblyFile(const core::string& relativePath, const core::string& absolutePath) const
{
    core::string bytes(kMemTempAlloc);
    if (!ReadStringFromFile(bytes, absolutePath))
        return nullptr;
    MonoImageOpenStatus status = 0;
    // The runtime takes the length as 32 bits; a longer file is no assembly it could open.
    MonoImage* image = bytes.size() <= UINT32_MAX
                           ? mono_image_open_from_data_with_name(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                                                 1, &status, 0, absolutePath.c_str())
                           : nullptr;
    if (image == nullptr || status != 0)
    {
        LogPrintf("Failed loading assembly %s\n", relativePath.c_str());
        return nullptr;
    }
    LogPrintf("Loading %s into Moxel Child Domain\n", absolutePath.c_str());
    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
    // The assembly keeps its own reference to the image.
    mono_image_close(image);
    if (assembly == nullptr || status != 0)
    {
        LogPrintf("Failed loading assembly '%s'\n", relativePath.c_str());
        return nullptr;
    }
    return assembly;
}

bool MonoManager::LoadAssemblies(const AssemblyLoadMask& mask)
{
    if (m_AssemblyNames.empty() || !mask.Any())
        return false;
    bool failed = false;
    bool initializeClassLibrary = false;
    for (std::size_t i = 0; i < m_AssemblyNames.size() && i < mask.size(); ++i)
    {
        if (!mask.Test(i))
        {
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        while (m_ScriptImages.size() <= i)
            m_ScriptImages.push_back(nullptr);
        // The engine's assemblies load once.
        if (i <= 1)
        {
            if (m_ScriptImages[i] != nullptr)
                continue;
            initializeClassLibrary = true;
        }
        const core::string relativePath = ManagedPath(m_AssemblyNames[i]);
        m_ScriptImages[i] = nullptr;
        const core::string absolutePath = PathToAbsolutePath(relativePath);
        if (MonoAssembly* assembly = LoadAssemblyFile(relativePath, absolutePath))
            m_ScriptImages[i] = mono_assembly_get_image(assembly);
        if (m_ScriptImages[i] == nullptr)
        {
            const core::string message = "Loading script assembly \"" + relativePath + "\" failed!";
            ReportLogMessage(message.c_str(), 0, kLoadFailureFile, kLoadFailureLine, kLoadFailureMode,
                             GetInstanceID(), 0, 0);
            failed = true;
        }
    }
    if (initializeClassLibrary)
    {
        ScriptingInvocation invocation;
        invocation.InitWithNames("MoxelEngine.dll", "MoxelEngine", "ClassLibraryInitializer", "Init");
        ScriptingObjectPtr exception = nullptr;
        if (!invocation.GetMethod().IsNull())
            invocation.Invoke(&exception);
    }
    return failed;
}

void MonoManager::OnDomainLoaded()
{
    // The engine's own exceptions are raised from the engine assembly.
    SetScriptingEngineImage(GetEngineImage());
    OnScriptingDomainLoaded(m_CorlibClasses);
    StartScriptingBridges();
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common == nullptr || common->stackTraceUtilitySetProjectFolder.IsNull())
        return;
    core::string folder = GetCurrentDirectory();
    if (!folder.empty())
        folder.append("/");
    ScriptingInvocation invocation(common->stackTraceUtilitySetProjectFolder);
    invocation.Arguments().AddString(folder.c_str());
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}
