#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
class FakeGameSettings : public GfxDeviceGameSettings
{
public:
    bool Exist() const override { return exist; }
    dynamic_array<int> GetGraphicsAPIs() const override
    {
        dynamic_array<int> list(kMemTempAlloc);
        for (int api : apis)
            list.push_back(api);
        return list;
    }
    bool GetGraphicsJobs() const override { return graphicsJobs; }
    void SetGraphicsJobs(bool enabled, int mode) override
    {
        graphicsJobs = enabled;
        if (mode >= 0)
            graphicsJobMode = mode;
    }

    bool exist = true;
    std::vector<int> apis;
    bool graphicsJobs = false;
    int graphicsJobMode = 7;
};

class GfxDeviceCreationTest : public testing::Test
{
protected:
    void SetUp() override { ResetRegistry(); }
    void TearDown() override
    {
        // The cases' settings are gone by now.
        SetGfxDeviceGameSettings(nullptr);
        DestroyGfxDevice();
        // A Vulkan device leaves the process's context behind it.
        DestroyVulkanContext();
        ResetRegistry();
        SetCreateMasterGLContextFunction(nullptr);
    }
    static void ResetRegistry()
    {
        SetForcedGfxRenderer(-1);
        SetForcedGLContextLevel(0);
        SetGfxThreadingMode(kGfxThreadingModeAutomatic);
    }
};

TEST_F(GfxDeviceCreationTest, OptionsChooseTheThreadingTheRendererAndTheContextLevel)
{
    const struct
    {
        std::vector<std::string> arguments;
        int renderer;
        int level;
        int threading;
    } cases[] = {
        {{}, -1, 0, kGfxThreadingModeAutomatic},
        {{"-force-glcore41"}, 17, 8, kGfxThreadingModeAutomatic},
        {{"-force-glcore"}, 17, 12, kGfxThreadingModeAutomatic},
        {{"-force-opengl"}, 17, 12, kGfxThreadingModeAutomatic},
        {{"-force-glcore32", "-force-glcore45"}, 17, 5, kGfxThreadingModeAutomatic},
        {{"-Force-GLCore44"}, 17, 11, kGfxThreadingModeAutomatic},
        {{"-force-vulkan", "-force-glcore33"}, 21, 6, kGfxThreadingModeAutomatic},
        {{"-force-vulkan"}, 21, 0, kGfxThreadingModeAutomatic},
        {{"-force-gfx-st", "-force-gfx-mt"}, -1, 0, kGfxThreadingModeNonThreadedClient},
        {{"-force-gfx-mt"}, -1, 0, kGfxThreadingModeThreaded},
        {{"-force-gfx-direct", "-force-gfx-st"}, -1, 0, kGfxThreadingModeDirect},
        {{"-force-glcore46"}, -1, 0, kGfxThreadingModeAutomatic},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        ResetRegistry();
        TestCommandLine line(c.arguments);
        ParseGfxDeviceOptions();
        EXPECT_EQ(GetForcedGfxRenderer(), c.renderer);
        EXPECT_EQ(GetForcedGLContextLevel(), c.level);
        EXPECT_EQ(GetGfxThreadingMode(), c.threading);
    }
}

// The boot configuration is process-wide and only grows, so each case reads it in a child process
// of its own; the child's exit code says which check failed.
int ParseFromBootConfig(const char* text, int renderer, int level, int threading)
{
    BootConfig::InitFromText(text, nullptr, 0);
    ParseGfxDeviceOptions();
    if (GetForcedGfxRenderer() != renderer)
        return 1;
    if (GetForcedGLContextLevel() != level)
        return 2;
    return GetGfxThreadingMode() == threading ? 0 : 3;
}

int GraphicsJobsFromBootConfig()
{
    FakeGameSettings settings;
    settings.apis = {4};
    SetGfxDeviceGameSettings(&settings);
    BootConfig::InitFromText("force-gfx-jobs=legacy\n", nullptr, 0);
    SetForcedGfxRenderer(4);
    if (CreateGfxDevice(0) == nullptr)
        return 1;
    return settings.graphicsJobs && settings.graphicsJobMode == 1 ? 0 : 2;
}

TEST_F(GfxDeviceCreationTest, OptionsFromBootConfigCountAsThoseOfTheCommandLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* text;
        int renderer;
        int level;
        int threading;
    } cases[] = {
        {"force-glcore41=1\n", 17, 8, kGfxThreadingModeAutomatic},
        {"force-gfx-mt=1\nforce-opengl=1\n", 17, 12, kGfxThreadingModeThreaded},
        {"force-vulkan=1\nforce-glcore33=1\nforce-gfx-direct=1\n", 21, 6, kGfxThreadingModeDirect},
        {"force-gfx-st=1\nforce-gfx-mt=1\n", -1, 0, kGfxThreadingModeNonThreadedClient},
        {"unrelated=1\n", -1, 0, kGfxThreadingModeAutomatic},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EXIT(std::exit(ParseFromBootConfig(c.text, c.renderer, c.level, c.threading)),
                    testing::ExitedWithCode(0), "");
    }
    // "force-gfx-jobs" from the file sets the player settings too.
    EXPECT_EXIT(std::exit(GraphicsJobsFromBootConfig()), testing::ExitedWithCode(0), "");
}

TEST_F(GfxDeviceCreationTest, RendererNamesAndKinds)
{
    EXPECT_STREQ(GetGfxDeviceTypeName(4), "Null");
    EXPECT_STREQ(GetGfxDeviceTypeName(17), "OpenGL Core");
    EXPECT_STREQ(GetGfxDeviceTypeName(21), "Vulkan");
    EXPECT_STREQ(GetGfxDeviceTypeName(22), "Nintendo Switch (NVN)");
    EXPECT_STREQ(GetGfxDeviceTypeName(3), "");
    EXPECT_STREQ(GetGfxDeviceTypeName(23), "Unknown device type");
    EXPECT_STREQ(GetGfxDeviceTypeName(-1), "Unknown device type");
    std::vector<int> threadable;
    for (int id = -1; id <= 23; ++id)
        if (IsThreadableRenderer(id))
            threadable.push_back(id);
    EXPECT_EQ(threadable, (std::vector<int>{1, 2, 8, 11, 12, 13, 14, 16, 17, 18, 20, 21, 22}));
    EXPECT_TRUE(RendererHasNativeGraphicsJobs(18));
    EXPECT_TRUE(RendererHasNativeGraphicsJobs(21));
    EXPECT_FALSE(RendererHasNativeGraphicsJobs(19));
    EXPECT_FALSE(RendererHasNativeGraphicsJobs(17));
}

std::vector<std::pair<void*, int>> s_ContextRequests;
bool s_ContextWorks = false;

bool RecordContextRequest(void* window, int level)
{
    s_ContextRequests.push_back({window, level});
    return s_ContextWorks;
}

TEST_F(GfxDeviceCreationTest, RendererSupportByKind)
{
    SetCreateMasterGLContextFunction(&RecordContextRequest);
    int window = 0;
    LogCapture capture;
    s_ContextRequests.clear();
    s_ContextWorks = true;
    EXPECT_TRUE(IsRendererSupported(17, 0, &window));
    EXPECT_TRUE(IsRendererSupported(17, 8, &window));
    ASSERT_EQ(s_ContextRequests.size(), 2u);
    EXPECT_EQ(s_ContextRequests[0], (std::pair<void*, int>{&window, 12})) << "level 0 asks for the highest";
    EXPECT_EQ(s_ContextRequests[1].second, 8);
    EXPECT_TRUE(capture.Output().empty());

    s_ContextWorks = false;
    EXPECT_FALSE(IsRendererSupported(17, 0, &window));
    EXPECT_EQ(capture.Output(), "Failed to create valid graphics context: please ensure you meet the minimum "
                                "requirements\nE.g. OpenGL core profile 3.2 or later for OpenGL Core renderer\n");

    EXPECT_TRUE(IsRendererSupported(4, 0, nullptr));
    EXPECT_FALSE(IsRendererSupported(2, 0, &window));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Unknown renderer 2");
    EXPECT_EQ(entries[0].logType, kLogTypeError);
}

int s_BeforeDeviceHooks = 0;
void CountBeforeDeviceHook()
{
    ++s_BeforeDeviceHooks;
}

TEST_F(GfxDeviceCreationTest, AForcedNullDeviceIsMadeWithoutConsultingTheBuild)
{
    FakeGameSettings settings;
    settings.apis = {17};
    SetGfxDeviceGameSettings(&settings);
    SetForcedGfxRenderer(4);
    GetGlobalCallbackLists().graphicsDeviceCreated.Register(&CountBeforeDeviceHook);
    s_BeforeDeviceHooks = 0;
    LogCapture capture;
    GfxDevice* device = CreateGfxDevice(0);
    GetGlobalCallbackLists().graphicsDeviceCreated.Unregister(&CountBeforeDeviceHook);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(GetCurrentGfxDevice(), device);
    EXPECT_EQ(GetRealGfxDevice(), device);
    EXPECT_EQ(s_BeforeDeviceHooks, 1);
    ASSERT_NE(GetRenderSurfaceOwnerMap(), nullptr) << "an installed device has its surface owner map";
    EXPECT_EQ(GetRenderSurfaceOwnerMap()->GetElementCount(), 0u);
    EXPECT_NE(capture.Output().find("Forcing GfxDevice: Null\n"), std::string::npos) << capture.Output();
    for (const LogCapture::Entry& entry : capture.Entries())
        EXPECT_NE(entry.logType, kLogTypeError) << entry.message;
}

TEST_F(GfxDeviceCreationTest, AForcedRendererTheGameWasNotBuiltForIsRefused)
{
    FakeGameSettings settings;
    settings.apis = {4};
    SetGfxDeviceGameSettings(&settings);
    SetForcedGfxRenderer(21);
    LogCapture capture;
    EXPECT_EQ(CreateGfxDevice(0), nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Forced GfxDevice 'Vulkan' was not built from editor, shaders will not be "
                                  "available\n");

    // Asked to go on regardless, the Vulkan device is made (lavapipe here).
    TestCommandLine line({"-force-gfx-without-build"});
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererVulkan);
}

TEST_F(GfxDeviceCreationTest, WithoutAForcedRendererTheBuildsListIsTriedInOrder)
{
    FakeGameSettings settings;
    // No OpenGL platform is installed here, so OpenGL core fails and Vulkan (lavapipe) is next.
    settings.apis = {17, 21, 4};
    SetGfxDeviceGameSettings(&settings);
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererVulkan);
    DestroyGfxDevice();
    DestroyVulkanContext();
    // Without Vulkan in the list, the null device is next.
    settings.apis = {17, 4};
    device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    DestroyGfxDevice();
    EXPECT_EQ(GetRenderSurfaceOwnerMap(), nullptr) << "the device's destruction frees the map";

    // Without usable settings only OpenGL core remains, and it cannot be made here.
    settings.exist = false;
    EXPECT_EQ(CreateGfxDevice(0), nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated());
}

TEST_F(GfxDeviceCreationTest, GraphicsJobsOptionSetsThePlayerSettings)
{
    const struct
    {
        const char* value;
        bool jobs;
        int mode;
    } cases[] = {{"native", true, 0}, {"legacy", true, 1}, {"off", false, 7}, {"yes", true, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        FakeGameSettings settings;
        settings.apis = {4};
        settings.graphicsJobs = !c.jobs;
        SetGfxDeviceGameSettings(&settings);
        TestCommandLine line({"-force-gfx-jobs", c.value});
        ASSERT_NE(CreateGfxDevice(0), nullptr);
        DestroyGfxDevice();
        EXPECT_EQ(settings.graphicsJobs, c.jobs);
        EXPECT_EQ(settings.graphicsJobMode, c.mode);
    }
}

int s_CapsHooks = 0;
void CountCapsHook()
{
    ++s_CapsHooks;
}

TEST_F(GfxDeviceCreationTest, CreationCompletesTheCapabilitiesAndInstallsTheFrameStep)
{
    const GraphicsCaps saved = *GetGraphicsCaps();
    PlayerLoopFunction& step = GetPlayerLoopCallbacks().FinishAsyncGraphicsWork;
    const PlayerLoopFunction savedStep = step;
    step = nullptr;
    GetGlobalCallbackLists().graphicsCapsInitialized.Register(&CountCapsHook);
    s_CapsHooks = 0;
    SetForcedGfxRenderer(4);
    ASSERT_NE(CreateGfxDevice(0), nullptr);
    GetGlobalCallbackLists().graphicsCapsInitialized.Unregister(&CountCapsHook);
    EXPECT_EQ(s_CapsHooks, 1);
    EXPECT_EQ(step, &FinishAsyncGraphicsWork);
    // The null device's shader features include the deferred one, but it renders into no depth
    // textures, so post-initialisation leaves deferred rendering off.
    EXPECT_FALSE(GetGraphicsCaps()->deferredLightingAvailable);
    // The null device finishes its frames on the main thread: the step leaves it alone.
    step();
    DestroyGfxDevice();
    step = savedStep;
    *GetGraphicsCaps() = saved;
}

TEST_F(GfxDeviceCreationTest, AForcedRendererThatCannotBeMadeFallsBackToTheBuildsList)
{
    FakeGameSettings settings;
    // OpenGL core is forced and built for, but no OpenGL platform is installed here.
    settings.apis = {17, 4};
    SetGfxDeviceGameSettings(&settings);
    SetForcedGfxRenderer(17);
    LogCapture capture;
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_NE(capture.Output().find("Forcing GfxDevice: OpenGL Core\n"), std::string::npos) << capture.Output();
}

TEST_F(GfxDeviceCreationTest, AJobClientDeviceIsNeitherAnnouncedNorMadeTheMainDevice)
{
    SetForcedGfxRenderer(4);
    GetGlobalCallbackLists().graphicsDeviceCreated.Register(&CountBeforeDeviceHook);
    s_BeforeDeviceHooks = 0;
    GfxDevice* device = CreateGfxDevice(kGfxCreateJobClient);
    GetGlobalCallbackLists().graphicsDeviceCreated.Unregister(&CountBeforeDeviceHook);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(s_BeforeDeviceHooks, 0);
    EXPECT_FALSE(IsGfxDeviceCreated());
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace

namespace
{
TEST(GfxThreadingChoiceTest, EachModeGivesItsCreationFlags)
{
    const struct
    {
        int mode;
        bool automaticThreading;
        std::uint32_t flags;
    } cases[] = {
        {kGfxThreadingModeThreaded, false, kGfxCreateThreaded},
        {kGfxThreadingModeThreaded, true, kGfxCreateThreaded},
        {kGfxThreadingModeNonThreadedClient, false, 0},
        {kGfxThreadingModeNonThreadedClient, true, 0},
        {kGfxThreadingModeDirect, false, kGfxCreateDirect},
        {kGfxThreadingModeDirect, true, kGfxCreateDirect | kGfxCreateThreaded},
        {kGfxThreadingModeAutomatic, false, 0},
        {kGfxThreadingModeAutomatic, true, kGfxCreateThreaded},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " automatic " << c.automaticThreading);
        EXPECT_EQ(ChooseThreadingFlags(c.mode, c.automaticThreading), c.flags);
    }
}

// Without a threading option the device goes behind the client: with the graphics worker when the
// player runs interactively on more than one processor, on the calling thread in batch mode.
TEST_F(GfxDeviceCreationTest, TheAutomaticModePutsAThreadableDeviceBehindTheClient)
{
    FakeGameSettings settings;
    settings.apis = {21};
    SetGfxDeviceGameSettings(&settings);
    {
        TestCommandLine line({"-batchmode"});
        GfxDevice* device = CreateGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererVulkan);
        EXPECT_NE(GetRealGfxDevice(), device) << "a client stands in front of the Vulkan device";
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreadedClient);
        DestroyGfxDevice();
        DestroyVulkanContext();
    }
    SetGfxThreadingMode(kGfxThreadingModeAutomatic);
    if (GetProcessorCount() < 2)
        GTEST_SKIP() << "one processor: the automatic mode runs no worker";
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererVulkan);
    EXPECT_NE(GetRealGfxDevice(), device);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
}

// The null device cannot run behind the client and is made itself; "force-gfx-direct" makes any
// renderer itself.
TEST_F(GfxDeviceCreationTest, ForcedDirectOrANonThreadableRendererMakesTheDeviceItself)
{
    SetForcedGfxRenderer(4);
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetRealGfxDevice(), device);
    DestroyGfxDevice();

    FakeGameSettings settings;
    settings.apis = {21};
    SetGfxDeviceGameSettings(&settings);
    SetForcedGfxRenderer(-1);
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererVulkan);
    EXPECT_EQ(GetRealGfxDevice(), device) << "\"force-gfx-direct\" asks for no client";
}
} // namespace
