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
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Modules/ModuleInitialization.h"
#include "Runtime/Player/BuildSettingsSceneList.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/UnloadAllObjects.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Classes registered and numbered, messages numbered, manager slots typed, class hooks run.
bool InitializeEngine()
{
    // The modules live above the object model, so their registration is handed in from here.
    SetModuleInitializationStep(&InitializeModulesOnce);
    // Class bodies attach their factories (and hooks) to the stable core records; naming them here
    // also keeps their code in the player.
    Transform::RegisterFactory();
    RectTransform::RegisterFactory();
    PlayerSettings::RegisterFactory();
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
    Renderer::RegisterClassHooks();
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
    registry->InitializeAllClasses();
    return true;
}
} // namespace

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

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& dataFolderForRemaps)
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

void InitializeEngineGraphics()
{
    CreateBuiltinResourceManager();
    InitializeBuiltinResources();
    GetTypeRegistry()->PostInitializeAllClasses();
    GetMessageHandler().ResolveCallbacks();
}

void CleanupEngine()
{
    // Loads still queued finish or are cancelled before their objects go.
    DestroyPreloadManager();
    // Objects go while their classes, managers and the persistent manager still exist.
    UnloadAllObjects();
    if (BuiltinResourceManager* builtins = GetBuiltinResourceManager())
        builtins->DestroyAllResources();
    DestroyBuiltinResourceManager();
    GetTypeRegistry()->CleanupAllClasses();
    CallbackRegistry& modules = GetCallbackRegistry();
    InitializeModulesOnce(modules);
    modules.cleanup.Invoke();
    GetMessageHandler().Cleanup();
    SetAssetStoredTypeQuery(nullptr);
    UninstallBuildSettingsSceneList();
    DestroyPersistentObjectManager();
}
