#include "Tests/FirstScene/FirstSceneEngine.h"

#include <filesystem>
#include <system_error>

#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Tools/DataWriter/ScriptingManagerData.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
constexpr const char* kGameAssembly = "Assembly-CSharp.dll";

bool CopyAssemblies(const std::string& folder, const char* gameAssemblyFolder)
{
    std::error_code error;
    std::filesystem::create_directories(folder + "/Managed", error);
    std::filesystem::copy_file(MOXEL_TEST_MANAGED_DIR "/MoxelEngine.dll", folder + "/Managed/MoxelEngine.dll",
                               error);
    if (error)
        return false;
    std::filesystem::copy_file(std::string(MOXEL_TEST_MANAGED_DIR "/") + gameAssemblyFolder + "/" +
                                   kGameAssembly,
                               folder + "/Managed/" + kGameAssembly, error);
    return !error;
}
} // namespace

bool WriteFirstSceneManagers(const std::string& folder, std::initializer_list<const char*> scenes,
                             Object& manager, int managerIndex)
{
    auto* build = MakeObject<BuildSettings>();
    dynamic_array<core::string> game(kMemTempAlloc);
    game.push_back(core::string(kGameAssembly));
    MonoManager* scripting = MakeGameMonoManager(game);
    if (build == nullptr || scripting == nullptr)
        return false;
    for (const char* scene : scenes)
        build->scenes.push_back(core::string(scene));
    build->m_Version = GetShortBuildVersion();
    SerializedFileWriter writer;
    const bool written = writer.AddObject(*scripting, kMonoManagerIndex + 1) &&
                         writer.AddObject(*build, kBuildSettingsIndex + 1) &&
                         writer.AddObject(manager, managerIndex + 1) &&
                         writer.WriteToFile(core::string((folder + "/globalgamemanagers").c_str()));
    DeleteObject(build);
    DeleteObject(scripting);
    auto* preload = MakeObject<PreloadData>();
    if (preload == nullptr)
        return false;
    SerializedFileWriter assets;
    const bool assetsWritten =
        assets.AddObject(*preload, 1) &&
        assets.WriteToFile(core::string((folder + "/globalgamemanagers.assets").c_str()));
    DeleteObject(preload);
    return written && assetsWritten;
}

bool WriteFirstSceneManagersWithDelayedCalls(const std::string& folder, std::initializer_list<const char*> scenes)
{
    auto* calls = MakeObject<DelayedCallManager>();
    if (calls == nullptr)
        return false;
    const bool written = WriteFirstSceneManagers(folder, scenes, *calls, kDelayedCallManagerIndex);
    DeleteObject(calls);
    return written;
}

std::string TakeScriptLog(const char* className, const char* nameSpace)
{
    MonoClass* log = GetMonoManager()->FindClassInAssembly(core::string(className), core::string(nameSpace),
                                                           core::string(kGameAssembly));
    MonoMethod* take = log != nullptr ? mono_class_get_method_from_name(log, "Take", 0) : nullptr;
    if (take == nullptr)
        return "no log";
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(take, nullptr, nullptr, &exception);
    if (exception != nullptr)
        return "Take threw";
    core::string result;
    ScriptingStringToEngineString(result, reinterpret_cast<MonoString*>(text));
    return std::string(result.c_str());
}

FirstSceneEngine::FirstSceneEngine(const char* domainName, const char* gameAssemblyFolder, int managerIndex)
    : m_DomainName(domainName), m_GameAssemblyFolder(gameAssemblyFolder), m_ManagerIndex(managerIndex)
{
}

void FirstSceneEngine::SetUp()
{
    ASSERT_TRUE(m_Folder.IsValid());
    ASSERT_TRUE(LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)));
    ASSERT_NE(mono_jit_init_version(m_DomainName, "v4.0.30319"), nullptr);
    RegisterAllInternalCalls();
    RegisterTestCalls();
    StartRuntimeServices();
    const std::string& folder = m_Folder.Path();
    ASSERT_TRUE(
        InitializeEngineForDataFolder(core::string(folder.c_str()), core::string(MOXEL_PLAYER_DATA_FOLDER)));
    SetForcedGfxRenderer(kGfxRendererNull);
    ASSERT_TRUE(InitializeEngineGraphics(true));
    ASSERT_TRUE(CopyAssemblies(folder, m_GameAssemblyFolder));
    ASSERT_TRUE(WriteData(folder));
    const core::string error =
        LoadGlobalManagers(core::string("globalgamemanagers"), core::string("globalgamemanagers.assets"),
                           (1 << kMonoManagerIndex) | (1 << kBuildSettingsIndex) | (1 << m_ManagerIndex));
    ASSERT_EQ(std::string(error.c_str()), "");
    ASSERT_NE(GetMonoManagerPtr(), nullptr);
    AfterManagersLoaded(folder);
    if (testing::Test::HasFatalFailure())
        return;
    s_Started = true;
}

void FirstSceneEngine::TearDown()
{
    if (!s_Started)
        return;
    GetPreloadManager()->WaitForAllOperations();
    CleanupEngine();
    ShutdownEngineServices();
    StopRuntimeServices();
}

// The runtime lives until the process ends and is never shut down, so the blocks it keeps for
// itself are still held at exit; those are its own, not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}
