// Writes the game data the player starts from into the data folder named on the command line: the
// sample game of Samples/ (SampleGameWriter.h). The global-managers file "globalgamemanagers"
// holds the player (its splash screen listing the engine logo), input, build, quality and time
// settings, the scripting manager naming the
// game's assembly with its script assets, and the run-time initialise-on-load manager (listing no
// methods) and the script mapper (naming the shaders of the built-in extra file, which the engine
// finds by name), each under the local identifier of its manager slot plus one; its assets file, the two
// levels and their shared-assets files come from the sample's writer. The game's script classes
// are read from its assembly in the folder's "Managed", so the writer starts the scripting runtime
// from the embedding library named second on the command line. Everything is laid out by the
// engine's own transfers, so that the player reads it like shipped data.
// Run by the build; each file is replaced whole.

#include <cstdio>

#include "Runtime/2D/Sprite.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Tools/DataWriter/BuiltinExtraResources.h"
#include "Tools/DataWriter/EngineLogo.h"
#include "Tools/DataWriter/SampleGameData.h"
#include "Tools/DataWriter/SampleGameWriter.h"
#include "Tools/DataWriter/ScriptingManagerData.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
constexpr float kEngineLogoSeconds = 4.0f;

template <class Manager>
Manager* MakeManager()
{
    return static_cast<Manager*>(ProduceObject(TypeOf<Manager>(), 0, kMemManager, kCreateObjectDefault));
}

void DescribeGame(PlayerSettings& player, BuildSettings& build)
{
    player.SetCompanyName(core::string("Moxel"));
    player.SetProductName(core::string("MoxelPlayer"));
    // A window when one is asked for; the run without graphics ignores it.
    player.defaultIsFullScreen = false;
    player.defaultIsNativeResolution = false;
    player.defaultScreenWidth = 640;
    player.defaultScreenHeight = 480;
    // Build index 0 is written as "level0", 1 as "level1".
    build.scenes.push_back(core::string(samplegame::kFirstScenePath));
    build.scenes.push_back(core::string(samplegame::kSecondScenePath));
    build.m_Version = GetShortBuildVersion();
    // OpenGL first, the device a run without a forcing option gets; Vulkan for "-force-vulkan".
    build.m_GraphicsAPIs.push_back(kGfxRendererOpenGLCore);
    build.m_GraphicsAPIs.push_back(kGfxRendererVulkan);
    build.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The splash screen lists the engine logo (the built-in resources writer makes it) for 4 seconds,
    // so that it stays at full opacity long enough to be seen on a slow software renderer.
    const InstanceID engineLogo = GetBuiltinResourceManager()->GetResourceInstanceID(
        TypeOf<Sprite>(), core::string(enginelogo::kName));
    if (engineLogo != 0)
        player.m_SplashScreenSettings.m_SplashScreenLogos.push_back(
            SplashScreenLogo{PPtr<Object>(engineLogo), kEngineLogoSeconds});
}

bool WriteFile(const SerializedFileWriter& writer, const core::string& dataFolder, const char* name)
{
    const core::string path = AppendPathName(dataFolder, core::string(name));
    if (!writer.WriteToFile(path))
        return false;
    printf("Wrote %s\n", path.c_str());
    return true;
}

// Every shader of the built-in extra file under the name it declares; the file itself is the
// built-in resources writer's.
void NameBuiltinExtraShaders(ScriptMapper& mapper)
{
    const core::string path(builtinextra::kPath);
    for (const builtinextra::ExtraShader& extra : builtinextra::kShaders)
        mapper.AddShaderName(
            core::string(GetBuiltinShaderName(extra.kind)),
            PPtr<Shader>(GetPersistentObjectManager()->PathAndLocalIDToInstanceID(path, extra.localIdentifier)));
}

bool WriteGlobalManagers(const core::string& dataFolder, MonoManager& scripting)
{
    PlayerSettings* player = MakeManager<PlayerSettings>();
    BuildSettings* build = MakeManager<BuildSettings>();
    QualitySettings* quality = MakeManager<QualitySettings>();
    TimeManager* time = MakeManager<TimeManager>();
    InputManager* input = MakeManager<InputManager>();
    auto* initializeOnLoad = MakeManager<RuntimeInitializeOnLoadManager>();
    ScriptMapper* shaders = MakeManager<ScriptMapper>();
    bool written = player != nullptr && build != nullptr && quality != nullptr && time != nullptr &&
                   input != nullptr && initializeOnLoad != nullptr && shaders != nullptr;
    if (written)
    {
        DescribeGame(*player, *build);
        NameBuiltinExtraShaders(*shaders);
        SerializedFileWriter writer;
        written = writer.AddObject(*player, kPlayerSettingsIndex + 1) &&
                  writer.AddObject(*input, kInputManagerIndex + 1) &&
                  writer.AddObject(scripting, kMonoManagerIndex + 1) &&
                  writer.AddObject(*time, kTimeManagerIndex + 1) &&
                  writer.AddObject(*build, kBuildSettingsIndex + 1) &&
                  writer.AddObject(*quality, kQualitySettingsIndex + 1) &&
                  writer.AddObject(*initializeOnLoad, kRuntimeInitializeOnLoadManagerIndex + 1) &&
                  writer.AddObject(*shaders, kScriptMapperIndex + 1) &&
                  WriteFile(writer, dataFolder, "globalgamemanagers");
    }
    for (Object* manager :
         {static_cast<Object*>(player), static_cast<Object*>(build), static_cast<Object*>(quality),
          static_cast<Object*>(time), static_cast<Object*>(input), static_cast<Object*>(initializeOnLoad),
          static_cast<Object*>(shaders)})
        if (manager != nullptr)
            DeleteObject(manager);
    return written;
}

// The runtime's root domain, as the player starts it, with the engine's internal calls.
bool StartScriptingRuntime(const char* embeddingLibrary)
{
    if (!LoadMonoFunctions(core::string(embeddingLibrary)) ||
        mono_jit_init_version("MoxelWritePlayerData", "v4.0.30319") == nullptr)
    {
        ErrorString(FormatString("The scripting runtime %s did not start.", embeddingLibrary).c_str());
        return false;
    }
    RegisterAllInternalCalls();
    return true;
}

// A woken scripting manager over the folder's "Managed" assemblies, the game's among them; null
// (with an error) when the game's assembly did not load.
MonoManager* LoadGameScripting()
{
    dynamic_array<core::string> game(kMemTempAlloc);
    game.push_back(core::string(samplegame::kAssemblyName));
    MonoManager* scripting = MakeGameMonoManager(game);
    if (scripting == nullptr)
        return nullptr;
    scripting->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (scripting->GetAssembly(scripting->GetAssemblyIndexFromAssemblyName(core::string(samplegame::kAssemblyName))) ==
        nullptr)
    {
        ErrorString("The sample's script assembly did not load.");
        DeleteObject(scripting);
        return nullptr;
    }
    return scripting;
}

bool WriteGame(const core::string& dataFolder)
{
    MonoManager* scripting = LoadGameScripting();
    if (scripting == nullptr)
        return false;
    bool written = false;
    {
        SampleGameWriter sample;
        written = sample.MakeScripts(*scripting) && WriteGlobalManagers(dataFolder, *scripting) &&
                  sample.WriteGlobalManagerAssets(dataFolder) && sample.WriteLevels(dataFolder);
    }
    DeleteObject(scripting);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: %s <data folder> <scripting runtime library>\n", argv[0]);
        return 2;
    }
    InitializeRuntime();
    const core::string dataFolder(argv[1]);
    bool written = StartScriptingRuntime(argv[2]) && CreateDirectoryRecursive(dataFolder) &&
                   InitializeEngineForDataFolder(dataFolder, dataFolder);
    // The built-in table names the engine logo the splash screen lists.
    if (written)
    {
        CreateBuiltinResourceManager();
        InitializeBuiltinResources();
    }
    written = written && WriteGame(dataFolder);
    DestroyBuiltinResourceManager();
    if (!written)
        ErrorString(FormatString("Could not write the game data into %s", argv[1]).c_str());
    CleanupEngine();
    ShutdownEngineServices();
    CleanupRuntime();
    return written ? 0 : 1;
}

// The scripting runtime is never taken down (it cannot start twice in a process), so the blocks it
// keeps for itself are still held at exit; they are its own.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
