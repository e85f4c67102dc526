#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/2D/Sprite.h"
#include "Runtime/Archive/PlayerDataArchive.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManifest.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/UnusedAssetWalk.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Textures/BuiltinTextures.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Modules/ModuleInitialization.h"
#include "Runtime/Mono/GameScriptsCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuildSettingsSceneList.h"
#include "Runtime/Player/PlayerLoopSteps.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/Player/UnloadAllObjects.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Shaders/ClearShaderPass.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderTimeParameters.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr const char kGlobalManagersFile[] = "globalgamemanagers";
constexpr const char kGlobalManagersAssetsFile[] = "globalgamemanagers.assets";
// Every stored global manager (slots 0 to 23).
constexpr std::int32_t kAllGlobalManagers = -1;

bool s_GraphicsInitialized = false;
EnginePlatformHooks s_PlatformHooks;

void RunHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

// What device creation reads of the game: the build's graphics interfaces and the player settings'
// graphics jobs switch.
class PlayerGfxDeviceSettings final : public GfxDeviceGameSettings
{
public:
    bool Exist() const override
    {
        return GetPlayerSettingsPtr() != nullptr && GetBuildSettingsPtr() != nullptr;
    }
    dynamic_array<int> GetGraphicsAPIs() const override
    {
        dynamic_array<int> apis(kMemTempAlloc);
        if (const BuildSettings* build = GetBuildSettingsPtr())
            for (std::int32_t api : build->m_GraphicsAPIs)
                apis.push_back(api);
        return apis;
    }
    bool GetGraphicsJobs() const override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->graphicsJobs;
    }
    void SetGraphicsJobs(bool enabled, int mode) override
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        if (settings == nullptr)
            return;
        settings->graphicsJobs = enabled;
        if (mode >= 0)
            settings->graphicsJobMode = mode;
    }
};
PlayerGfxDeviceSettings s_GfxDeviceSettings;

// Class bodies attach their factories (and hooks) to the stable core records; naming them here
// also keeps their code in the player.
void AttachClassBodies()
{
    Transform::RegisterFactory();
    RectTransform::RegisterFactory();
    PlayerSettings::RegisterFactory();
    BuildSettings::RegisterFactory();
    QualitySettings::RegisterFactory();
    TimeManager::RegisterFactory();
    InputManager::RegisterFactory();
    Shader::RegisterFactory();
    ScriptMapper::RegisterFactory();
    Material::RegisterFactory();
    RegisterTextAssetFactory();
    RegisterAssetBundleFactory();
    RegisterAssetBundleManifestFactory();
    RegisterResourceManagerFactory();
    RegisterPreloadDataFactory();
    RegisterTexture2DFactory();
    RegisterSpriteFactory();
    Mesh::RegisterFactory();
    MeshFilter::RegisterFactory();
    MeshRenderer::RegisterFactory();
    LineRenderer::RegisterFactory();
    Renderer::RegisterClassHooks();
}

// Classes registered and numbered, messages numbered, manager slots typed, modules and class hooks
// run, the player's loop steps written.
bool InitializeEngine()
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    // The modules live above the object model, so their registration is handed in from here.
    SetModuleInitializationStep(&InitializeModulesOnce);
    AttachClassBodies();
    RegisterAllClasses();
    TypeRegistry* registry = GetTypeRegistry();
    if (!registry->AssignTypeIndices())
        return false;
    BuildUnusedAssetSkipBitset();
    GetMessageHandler().Initialize(registry, TypeOf<Object>());
    InitializeManagerContextTypes();
    // Modules set up what their classes' initialise hooks use (the physics interface, say).
    CallbackRegistry& modules = GetCallbackRegistry();
    InitializeModulesOnce(modules);
    modules.initialize.Invoke();
    RunHook(s_PlatformHooks.createScreenManager);
    registry->InitializeAllClasses();
    RegisterPlayerLoopCallbacks();
    InstallPlayerSceneLoadServices();
    SetGfxDeviceGameSettings(&s_GfxDeviceSettings);
    return true;
}

// The early managers' own refusal: build settings too old to read stop the start.
bool AreEarlyManagersUsable()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build == nullptr || !build->IsIncompatibleData();
}

void CleanupEngineGraphics()
{
    if (!s_GraphicsInitialized)
        return;
    // The error form goes first: the shaders that share it let go of it.
    ReleaseErrorShaderData();
    if (BuiltinResourceManager* builtins = GetBuiltinResourceManager())
        builtins->DestroyAllResources();
    DestroyBuiltinResourceManager();
    SetClearQuadPassApply(nullptr);
    DestroyGlobalShaderPassContext();
    DestroyGfxDevice();
    s_GraphicsInitialized = false;
}
} // namespace

void SetEnginePlatformHooks(const EnginePlatformHooks& hooks)
{
    s_PlatformHooks = hooks;
}

void RegisterDefaultResourcePathRemaps(const core::string& dataFolderForRemaps)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return;
    manager->SetPathRemap(
        core::string("library/moxel default resources"),
        AppendPathName(dataFolderForRemaps, core::string("Resources/moxel default resources")));
    manager->SetPathRemap(core::string("resources/moxel_builtin_extra"),
                          core::string("Resources/moxel_builtin_extra"));
}

bool InitializeEngineForDataFolder(const core::string& dataFolder, const core::string& dataFolderForRemaps)
{
    // Relative paths, those of serialized files included, resolve inside the data folder.
    FileSystem::SetCurrentDirectory(dataFolder);
    // The persistent manager also registers the scalar type converters of the safe reader.
    CreatePersistentObjectManager();
    // Bundles learn their assets' classes from the files without loading them.
    SetAssetStoredTypeQuery(&StoredTypesFromPersistentManager);
    RegisterDefaultResourcePathRemaps(dataFolderForRemaps);
    // Scenes load by name and build index from the build settings.
    InstallBuildSettingsSceneList();
    if (!InitializeEngine())
    {
        LogPrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // A game shipped as one data archive is read from it before the disk.
    LoadPlayerDataArchive(dataFolder, AppendPathName(dataFolder, core::string("data.moxel3d")));
    return true;
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& dataFolderForRemaps)
{
    if (!InitializeEngineForDataFolder(dataFolder, dataFolderForRemaps))
        return false;
    if (!PathIsFileCreated(AppendPathName(dataFolder, core::string(kGlobalManagersFile))))
    {
        LogPrintf("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagersEarly(core::string(kGlobalManagersFile));
    if (!error.empty())
    {
        LogPrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    if (!AreEarlyManagersUsable())
        return false;
    GetGlobalCallbackLists().engineInitializedNoGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics(bool batchMode, ErrorShaderAtStart errorShader)
{
    if (s_GraphicsInitialized)
        return true;
    LogPrintf("Initialize engine version: %s\n", GetFullBuildVersion());
    if (s_PlatformHooks.disableGraphicsContexts != nullptr)
        s_PlatformHooks.disableGraphicsContexts(batchMode);
    if (CreateGfxDevice(0) == nullptr)
        return false;
    CreateJobSystem();
    // The global keywords and shader properties, applied from graphics jobs when the game says so.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    CreateGlobalShaderPassContext(settings != nullptr && settings->graphicsJobs);
    GetTypeRegistry()->PostInitializeAllClasses();
    // The render settings' class start-up would make them; that class has no body yet.
    InitializeBuiltinTextures();
    GetMessageHandler().ResolveCallbacks();
    CreateBuiltinResourceManager();
    InitializeBuiltinResources();
    ResolveStaticVertexFormats();
    // Loaded once here (a missing one is reported by the lookup), so that the first material
    // without a usable shader finds it at hand.
    InitShaderSystemGlobals();
    if (errorShader == ErrorShaderAtStart::kLoad)
        LoadErrorShader();
    // Quad clears draw the clear shader's passes, found in the built-in resources on first use.
    SetClearQuadPassApply(&ApplyClearShaderPass);
    // Shaders drawn before the first camera renders read the time of the start.
    SetShaderTimeParameters(-1.0f);
    s_GraphicsInitialized = true;
    GetGlobalCallbackLists().engineGraphicsInitialized.Invoke();
    return true;
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        LogPrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // A GPU that cannot run the game's content ends the start with the reason; the entry point's
    // clean-up takes the device down.
    core::string unsupported;
    CheckGPUSupport(unsupported, *GetGraphicsCaps());
    if (!unsupported.empty())
    {
        LogPrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    const core::string error = LoadGlobalManagers(
        core::string(kGlobalManagersFile), core::string(kGlobalManagersAssetsFile), kAllGlobalManagers);
    if (!error.empty())
    {
        LogPrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The managers the data does not store (the delayed calls' timer queue among them, which
    // coroutines, invokes and delayed destruction run on) are made new.
    CreateMissingGlobalManagers();
    // The script assets came with the managers' assets file: a game whose data names scripts that
    // its assemblies lack would run without them.
    if (MonoManager* scripting = GetMonoManagerPtr();
        scripting != nullptr && IsMonoRuntimeInitialized() && !AreGameScriptsLoaded(*scripting))
    {
        LogPrintf("PlayerInitEngineGraphics: the game's scripts could not be loaded\n");
        return false;
    }
    GetGlobalCallbackLists().playerGraphicsInitialized.Invoke();
    return true;
}

void CleanupEngine()
{
    // Loads still queued finish or are cancelled before their objects go.
    DestroyPreloadManager();
    // Render jobs still running may use what the clean-up releases.
    SyncCurrentDeviceAsyncJobs();
    if (GfxDevice* device = GetCurrentGfxDevice())
    {
        device->SyncAsyncExecuteJobs();
        device->FinishRendering();
    }
    // Objects go while their classes, managers and the persistent manager still exist.
    UnloadAllObjects();
    GetMessageHandler().Cleanup();
    GetTypeRegistry()->CleanupAllClasses();
    CallbackRegistry& modules = GetCallbackRegistry();
    InitializeModulesOnce(modules);
    modules.cleanup.Invoke();
    RemovePlayerSceneLoadServices();
    CleanupEngineGraphics();
    RunHook(s_PlatformHooks.destroyGraphicsContexts);
    RunHook(s_PlatformHooks.destroyScreenManager);
    SetGfxDeviceGameSettings(nullptr);
}

void ShutdownEngineServices()
{
    DestroyJobSystem();
    SetAssetStoredTypeQuery(nullptr);
    UninstallBuildSettingsSceneList();
    DestroyPersistentObjectManager();
    DestroyAsyncReadManager();
}
