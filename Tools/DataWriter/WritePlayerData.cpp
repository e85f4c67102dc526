// Writes the game data the player starts from into the data folder named on the command line: the
// global-managers file "globalgamemanagers" (player, input, build, quality and time settings, the
// scripting manager naming the assemblies and the run-time initialise-on-load manager, which lists
// no methods as the sample game has no scripts, each under the local identifier of its manager slot
// plus one), its assets file
// "globalgamemanagers.assets" (the preload data listing no assets) and the first level "level0"
// with "sharedassets0.assets" (an empty scene), laid out by the engine's own transfers so that the
// player reads them like shipped data.
// Run by the build; each file is replaced whole.

#include <cstdio>

#include "Runtime/Assets/PreloadData.h"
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
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataWriter/ScriptingManagerData.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
// The scene of build index 0, written as "level0".
constexpr const char kFirstScenePath[] = "Assets/Scenes/Main.moxel";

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
    build.scenes.push_back(core::string(kFirstScenePath));
    build.m_Version = GetShortBuildVersion();
    build.m_GraphicsAPIs.push_back(kGfxRendererOpenGLCore);
    build.AwakeFromLoad(kDefaultAwakeFromLoad);
}

bool WriteFile(const SerializedFileWriter& writer, const core::string& dataFolder, const char* name)
{
    const core::string path = AppendPathName(dataFolder, core::string(name));
    if (!writer.WriteToFile(path))
        return false;
    printf("Wrote %s\n", path.c_str());
    return true;
}

bool WriteGlobalManagers(const core::string& dataFolder)
{
    PlayerSettings* player = MakeManager<PlayerSettings>();
    BuildSettings* build = MakeManager<BuildSettings>();
    QualitySettings* quality = MakeManager<QualitySettings>();
    TimeManager* time = MakeManager<TimeManager>();
    InputManager* input = MakeManager<InputManager>();
    // The sample game has no script assemblies of its own.
    MonoManager* scripting = MakeGameMonoManager(dynamic_array<core::string>(kMemTempAlloc));
    auto* initializeOnLoad = MakeManager<RuntimeInitializeOnLoadManager>();
    bool written = player != nullptr && build != nullptr && quality != nullptr && time != nullptr &&
                   input != nullptr && scripting != nullptr && initializeOnLoad != nullptr;
    if (written)
    {
        DescribeGame(*player, *build);
        SerializedFileWriter writer;
        written = writer.AddObject(*player, kPlayerSettingsIndex + 1) &&
                  writer.AddObject(*input, kInputManagerIndex + 1) &&
                  writer.AddObject(*scripting, kMonoManagerIndex + 1) &&
                  writer.AddObject(*time, kTimeManagerIndex + 1) &&
                  writer.AddObject(*build, kBuildSettingsIndex + 1) &&
                  writer.AddObject(*quality, kQualitySettingsIndex + 1) &&
                  writer.AddObject(*initializeOnLoad, kRuntimeInitializeOnLoadManagerIndex + 1) &&
                  WriteFile(writer, dataFolder, "globalgamemanagers");
    }
    for (Object* manager :
         {static_cast<Object*>(player), static_cast<Object*>(build), static_cast<Object*>(quality),
          static_cast<Object*>(time), static_cast<Object*>(input), static_cast<Object*>(scripting),
          static_cast<Object*>(initializeOnLoad)})
        if (manager != nullptr)
            DeleteObject(manager);
    return written;
}

bool WriteGlobalManagerAssets(const core::string& dataFolder)
{
    auto* preload =
        static_cast<PreloadData*>(ProduceObject(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (preload == nullptr)
        return false;
    SerializedFileWriter writer;
    const bool written =
        writer.AddObject(*preload, 1) && WriteFile(writer, dataFolder, "globalgamemanagers.assets");
    DeleteObject(preload);
    return written;
}

bool WriteFirstLevel(const core::string& dataFolder)
{
    LevelWriter empty(core::string("level0"), core::string("sharedassets0.assets"));
    if (!empty.Write(AppendPathName(dataFolder, core::string("level0")),
                     AppendPathName(dataFolder, core::string("sharedassets0.assets"))))
        return false;
    printf("Wrote the empty first level into %s\n", dataFolder.c_str());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    InitializeRuntime();
    const core::string dataFolder(argv[1]);
    bool written =
        CreateDirectoryRecursive(dataFolder) && InitializeEngineForDataFolder(dataFolder, dataFolder);
    written = written && WriteGlobalManagers(dataFolder) && WriteGlobalManagerAssets(dataFolder) &&
              WriteFirstLevel(dataFolder);
    if (!written)
        ErrorString(FormatString("Could not write the game data into %s", argv[1]).c_str());
    CleanupEngine();
    ShutdownEngineServices();
    CleanupRuntime();
    return written ? 0 : 1;
}
