// Native plugins built for the tests (Tests/Plugins/RecordingPlugin.c: variants A and C with
// every entry point, B without MoxelPluginLoad) loaded from a game's plugin folder: each library
// once, the interface registry handed over, device and render events in load order, and the names
// that must never reach a library.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/Memory/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/GameDataFolderHandler.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
// What the plugins report through the interface they find in the registry.
struct Recorder
{
    void (*Record)(const char* plugin, const char* event, int first, int second);
};
constexpr std::uint64_t kRecorderHigh = 0x5445535452454344ull;
constexpr std::uint64_t kRecorderLow = 0xA1;

std::vector<std::string> s_Calls;

void RecordCall(const char* plugin, const char* event, int first, int second)
{
    s_Calls.push_back(std::string(plugin) + " " + event + " " + std::to_string(first) + " " +
                      std::to_string(second));
}

Recorder s_Recorder = {&RecordCall};

// A device of the given renderer kind that counts the calls plugins bracket.
class CountingDevice : public NullGfxDevice
{
public:
    explicit CountingDevice(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void InvalidateState() override
    {
        ++invalidations;
        NullGfxDevice::InvalidateState();
    }
    void BeginPluginEvent() override { ++pluginEvents; }
    void EndPluginEvent() override { ++pluginEvents; }
    int invalidations = 0;
    int pluginEvents = 0;
};

class NativePluginsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        ASSERT_TRUE(m_Game.IsValid());
        const std::string plugins = m_Game / "Game_Data/Plugins/x86_64";
        std::filesystem::create_directories(plugins);
        for (const char* variant : {"A", "B", "C"})
        {
            const std::string name = std::string("libRecordingPlugin") + variant + ".so";
            ASSERT_TRUE(std::filesystem::copy_file(std::string(MOXEL_TEST_PLUGIN_FOLDER) + "/" + name,
                                                   plugins + "/" + name));
        }
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(GameDataFolderHandler, kMemFile, m_Game / "Game_Data"),
                                   MOXEL_NEW(MemoryFileSystem, kMemFile, "mem:/")),
                  nullptr);
        CreatePluginInterfaceRegistry();
        GetPluginInterfaces()->AddInterfaceByWords(kRecorderHigh, kRecorderLow, &s_Recorder);
        CreateNativePluginTable();
    }

    void TearDown() override
    {
        UnloadAllNativePlugins();
        DestroyNativePluginTable();
        DestroyPluginInterfaceRegistry();
        DestroyFileSystem();
        UseDevice(nullptr);
    }

    void UseDevice(CountingDevice* device)
    {
        SetGfxDevice(device);
        m_Device = device;
    }

    std::string PluginPath(const char* variant) const
    {
        return m_Game / (std::string("Game_Data/Plugins/x86_64/libRecordingPlugin") + variant + ".so");
    }

    // The list of calls that plugin B, which never sees the registry, kept itself.
    static std::string OwnLog(void* library)
    {
        auto log = reinterpret_cast<const char* (*)()>(dlsym(library, "RecordingPluginLog"));
        return log != nullptr ? log() : "no log";
    }

    ScratchFolder m_Game;
    CountingDevice* m_Device = nullptr;
};

typedef std::vector<std::string> Calls;

TEST_F(NativePluginsTest, APluginLoadsOnceFromThePluginFolderAndGetsTheRegistry)
{
    LogCapture log;
    void* handle = nullptr;
    EXPECT_EQ(std::string(LoadNativePlugin("RecordingPluginA", &handle).c_str()), PluginPath("A"));
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(std::string(LoadNativePlugin("RecordingPluginA").c_str()), PluginPath("A"));
    EXPECT_EQ(GetNativePluginCount(), 1);
    // The graphics interface answered 4, the null device, before any device event; no device exists,
    // so no device event followed.
    EXPECT_EQ(s_Calls, (Calls{"A load 4 0"}));
    EXPECT_EQ(GetRenderingExtPluginCount(), 1);
    EXPECT_NE(log.Output().find("Loading native plugin " + PluginPath("A")), std::string::npos)
        << log.Output();
}

TEST_F(NativePluginsTest, NamesThatCouldLeaveThePluginFoldersAreRefused)
{
    const std::string plugins = m_Game / "Game_Data/Plugins/x86_64";
    const std::string refused[] = {
        "",   "../x86_64/RecordingPluginA",        "sub/../RecordingPluginA",
        "..", plugins + "/libRecordingPluginA.so", "/usr/lib/x86_64-linux-gnu/libm.so.6",
    };
    for (const std::string& name : refused)
    {
        LogCapture log;
        void* handle = &log;
        EXPECT_TRUE(LoadNativePlugin(name.c_str(), &handle).empty()) << name;
        EXPECT_EQ(handle, nullptr) << name;
        ASSERT_EQ(log.Entries().size(), 1u) << name;
        EXPECT_EQ(log.Entries()[0].message,
                  "Refusing to load the native plugin \"" + name +
                      "\": a plugin name may not be empty or absolute, nor contain \"..\".");
    }
    EXPECT_EQ(GetNativePluginCount(), 0);

    // A name found in no plugin folder comes back as it is, unopened, for the system loader.
    LogCapture log;
    EXPECT_EQ(std::string(LoadNativePlugin("NoSuchPlugin").c_str()), "NoSuchPlugin");
    EXPECT_EQ(GetNativePluginCount(), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NativePluginsTest, APluginLoadedAfterTheDeviceGetsItsInitialiseEventWithTheDevicesRenderer)
{
    CountingDevice device(kGfxRendererOpenGLCore);
    UseDevice(&device);
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererOpenGLCore, 0);
    EXPECT_EQ(GetPluginRenderer(), kGfxRendererOpenGLCore);
    LoadNativePlugin("RecordingPluginA");
    EXPECT_EQ(s_Calls, (Calls{"A load 17 0", "A device 17 0"}));
    // An OpenGL device forgets its cached state after the plugin's load ran.
    EXPECT_EQ(device.invalidations, 1);

    // A plugin without MoxelPluginLoad is registered all the same and hears device events.
    void* b = nullptr;
    LoadNativePlugin("RecordingPluginB", &b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetNativePluginCount(), 2);
    EXPECT_EQ(OwnLog(b), "device 17 0;");
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererOpenGLCore, 1);
    EXPECT_EQ(OwnLog(b), "device 17 0;device 17 1;");
    EXPECT_EQ(s_Calls.back(), "A device 17 1");
    // Only initialise events change the renderer the plugins are told about.
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, 2);
    EXPECT_EQ(GetPluginRenderer(), kGfxRendererOpenGLCore);
}

TEST_F(NativePluginsTest, PreloadedPluginsGetAnInitialiseEventWithoutADeviceAfterEachLoad)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("RecordingPluginA"));
    names.push_back(core::string("RecordingPluginC"));
    LoadPreloadedNativePlugins(names);
    EXPECT_EQ(s_Calls, (Calls{"A load 4 0", "A device 4 0", "C load 4 0", "A device 4 0", "C device 4 0"}));
    EXPECT_EQ(GetNativePluginCount(), 2);
}

TEST_F(NativePluginsTest, RenderEventsReachThePluginsInLoadOrderInsideTheDevicesBrackets)
{
    LoadNativePlugin("RecordingPluginC");
    LoadNativePlugin("RecordingPluginA");
    s_Calls.clear();
    // Without a device there is nothing to render with.
    IssuePluginRenderEvent(9);
    EXPECT_TRUE(s_Calls.empty());

    CountingDevice device(kGfxRendererNull);
    UseDevice(&device);
    IssuePluginRenderEvent(9);
    EXPECT_EQ(s_Calls, (Calls{"C render 9 0", "A render 9 0"}));
    EXPECT_EQ(device.pluginEvents, 4);
}

TEST_F(NativePluginsTest, AudioEffectDefinitionsAndUnloading)
{
    LoadNativePlugin("RecordingPluginA");
    LoadNativePlugin("RecordingPluginB");
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, nullptr), 3);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, nullptr), 5);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(2, nullptr), 0);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(-1, nullptr), 0);
    s_Calls.clear();
    UnloadAllNativePlugins();
    EXPECT_EQ(s_Calls, (Calls{"A unload 0 0"}));
    EXPECT_EQ(GetNativePluginCount(), 0);
}

int s_DeviceEvents[4];

void CountDeviceEvent(int eventType)
{
    ++s_DeviceEvents[eventType & 3];
}

TEST_F(NativePluginsTest, TheGraphicsInterfaceOfTheRegistry)
{
    PluginInterfaceTable* interfaces = GetPluginInterfaces();
    ASSERT_NE(interfaces, nullptr);
    auto* graphics =
        static_cast<PluginGraphicsInterface*>(interfaces->LookUpInterface(kPluginGraphicsInterfaceGUID));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetPluginRenderer(), 4);
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, 0);
    EXPECT_EQ(graphics->GetPluginRenderer(), 21);

    // Blocks follow each other: each call gets the first id of its own block.
    EXPECT_EQ(graphics->AllocatePluginEventIds(1), 8);
    EXPECT_EQ(graphics->AllocatePluginEventIds(3), 9);
    EXPECT_EQ(graphics->AllocatePluginEventIds(2), 12);
    EXPECT_EQ(graphics->AllocatePluginEventIds(1), 14);

    s_DeviceEvents[0] = s_DeviceEvents[1] = 0;
    graphics->AddDeviceEventCallback(&CountDeviceEvent);
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, 1);
    graphics->RemoveDeviceEventCallback(&CountDeviceEvent);
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, 1);
    EXPECT_EQ(s_DeviceEvents[1], 1);

    // An identifier never registered finds nothing; a second registration keeps the first.
    EXPECT_EQ(interfaces->LookUpInterfaceByWords(1, 2), nullptr);
    int first = 0, second = 0;
    interfaces->AddInterfaceByWords(1, 2, &first);
    interfaces->AddInterface(PluginInterfaceGUID{1, 2}, &second);
    EXPECT_EQ(interfaces->LookUpInterfaceByWords(1, 2), &first);
    EXPECT_EQ(interfaces->LookUpInterfaceByWords(2, 1), nullptr);
}
} // namespace

namespace
{
TEST_F(NativePluginsTest, LookupsFromOtherThreadsWhileInterfacesAreAddedFindWhatWasAdded)
{
    PluginInterfaceTable* interfaces = GetPluginInterfaces();
    ASSERT_NE(interfaces, nullptr);
    constexpr int kCount = 300;
    static int s_Targets[kCount];
    std::atomic<int> added{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back(
            [&]
            {
                while (added.load(std::memory_order_acquire) < kCount)
                {
                    const int known = added.load(std::memory_order_acquire);
                    for (int i = 0; i < known; ++i)
                        if (interfaces->LookUpInterfaceByWords(0xABCD, static_cast<std::uint64_t>(i)) !=
                            &s_Targets[i])
                            wrong.store(true);
                }
            });
    }
    for (int i = 0; i < kCount; ++i)
    {
        interfaces->AddInterfaceByWords(0xABCD, static_cast<std::uint64_t>(i), &s_Targets[i]);
        added.store(i + 1, std::memory_order_release);
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(wrong.load()) << "a reader missed an interface added before it looked";
}
} // namespace
