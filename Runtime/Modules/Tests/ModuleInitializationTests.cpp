#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/Linux/RemoteScreen/RemoteScreenModuleRegistration.h"
#include "Runtime/2D/SpriteMaskModuleRegistration.h"
#include "Runtime/AI/AIModuleRegistration.h"
#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/Audio/AudioModuleRegistration.h"
#include "Runtime/Camera/Occlusion/OcclusionCullingModuleRegistration.h"
#include "Runtime/Cloth/ClothModuleRegistration.h"
#include "Runtime/CloudServices/CloudServicesModuleRegistration.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Director/DirectorModuleRegistration.h"
#include "Runtime/Graphics/Textures/ImageModuleRegistration.h"
#include "Runtime/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/Input/ClusterModuleRegistration.h"
#include "Runtime/JSON/JSONSerializeModuleRegistration.h"
#include "Runtime/LegacyParticles/ParticlesLegacyModuleRegistration.h"
#include "Runtime/Modules/ModuleInitialization.h"
#include "Runtime/Networking/Transport/KestModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystemModuleRegistration.h"
#include "Runtime/Physics/PhysicsModuleRegistration.h"
#include "Runtime/Physics/TerrainPhysicsModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DModuleRegistration.h"
#include "Runtime/Terrain/TerrainModuleRegistration.h"
#include "Runtime/Text/TextRenderingModuleRegistration.h"
#include "Runtime/UI/UIModuleRegistration.h"
#include "Runtime/VR/VRModuleRegistration.h"
#include "Runtime/Vehicles/VehiclesModuleRegistration.h"
#include "Runtime/Video/VideoModuleRegistration.h"
#include "Runtime/Web/WebRequestModuleRegistration.h"

namespace
{
// Module registration changes process-wide state that cannot be undone, so every test that
// registers runs its body in a child process forked from this one, which never registers. The
// child writes its failures to its standard error, which the parent shows, and exits non-zero.
template <class Body>
void RunAndExit(Body body)
{
    body();
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
    {
        const testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.summary());
    }
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}
} // namespace

#define EXPECT_IN_CHILD_PROCESS(body) EXPECT_EXIT(RunAndExit([] body), ::testing::ExitedWithCode(0), "")

namespace
{
struct ExpectedModule
{
    ModuleRegistrationFunction function;
    const char* name;
};

const ExpectedModule kExpectedOrder[kModuleCount] = {
    {&RegisterClusterRendererModule, "ClusterRenderer"},
    {&RegisterClusterInputModule, "ClusterInput"},
    {&RegisterUIModule, "UI"},
    {&RegisterSpriteMaskModuleExtra, "SpriteMaskExtra"},
    {&RegisterKestModule, "Kest"},
    {&RegisterDirectorModuleExtra, "DirectorExtra"},
    {&RegisterRemoteScreenModule, "RemoteScreen"},
    {&RegisterMoxelWebRequestModule, "MoxelWebRequest"},
    {&RegisterMoxelWebRequestAudioModule, "MoxelWebRequestAudio"},
    {&RegisterMoxelWebRequestTextureModule, "MoxelWebRequestTexture"},
    {&RegisterMoxelWebRequestWWWModule, "MoxelWebRequestWWW"},
    {&RegisterAnimationModule, "Animation"},
    {&RegisterParticleSystemModule, "ParticleSystem"},
    {&RegisterParticlesLegacyModule, "ParticlesLegacy"},
    {&RegisterTerrainModule, "Terrain"},
    {&RegisterAIModule, "AI"},
    {&RegisterTerrainPhysicsModule, "TerrainPhysics"},
    {&RegisterPhysicsModule, "Physics"},
    {&RegisterPhysics2DModule, "Physics2D"},
    {&RegisterSpriteMaskModule, "SpriteMask"},
    {&RegisterMoxelConnectModule, "MoxelConnect"},
    {&RegisterVRModuleExtra, "VRExtra"},
    {&RegisterMoxelAnalyticsModule, "MoxelAnalytics"},
    {&RegisterCrashReportingModule, "CrashReporting"},
    {&RegisterPerformanceReportingModule, "PerformanceReporting"},
    {&RegisterAudioModule, "Audio"},
    {&RegisterDirectorModule, "Director"},
    {&RegisterTextRenderingModule, "TextRendering"},
    {&RegisterOcclusionCullingModule, "OcclusionCulling"},
    {&RegisterVRModule, "VR"},
    {&RegisterIMGUIModule, "IMGUI"},
    {&RegisterJSONSerializeModule, "JSONSerialize"},
    {&RegisterVideoModule, "Video"},
    {&RegisterKestModuleExtra, "KestExtra"},
    {&RegisterVehiclesModule, "Vehicles"},
    {&RegisterClothModule, "Cloth"},
    {&RegisterImageConversionModule, "ImageConversion"},
    {&RegisterScreenCaptureModule, "ScreenCapture"},
    {&RegisterVideoModuleExtra, "VideoExtra"},
};

struct ListCounts
{
    unsigned internalCalls;
    unsigned initialize;
    unsigned cleanup;
};

ListCounts CountEntries(const CallbackRegistry& registry)
{
    return {registry.registerInternalCalls.GetNumRegistered(), registry.initialize.GetNumRegistered(),
            registry.cleanup.GetNumRegistered()};
}

// The interface objects that the modules' initialise callbacks publish.
struct PublishedInterface
{
    const char* name;
    bool (*isSet)();
};

#define PUBLISHED(Name)                                                                                      \
    {                                                                                                        \
#Name, [] { return Get##Name() != nullptr; }                                                         \
    }
const PublishedInterface kPublished[] = {
    PUBLISHED(AnimationModuleInterface),     PUBLISHED(ParticleSystemModuleInterface),
    PUBLISHED(TerrainModuleInterface),       PUBLISHED(TerrainPhysicsModuleInterface),
    PUBLISHED(PhysicsModuleInterface),       PUBLISHED(Physics2DModuleInterface),
    PUBLISHED(AudioModuleInterface),         PUBLISHED(OcclusionCullingModuleInterface),
    PUBLISHED(IMGUIModuleInterface),         PUBLISHED(VideoModuleInterface),
    PUBLISHED(VehiclesModuleInterface),      PUBLISHED(ClothModuleInterface),
    PUBLISHED(ScreenCaptureModuleInterface),
};
#undef PUBLISHED

int s_RuntimeInitializerRuns = 0;
void CountRuntimeInitializer(void*)
{
    ++s_RuntimeInitializerRuns;
}

int s_RunOnceCalls = 0;
CallbackRegistry* s_RunOnceRegistry = nullptr;
bool s_RunOnceSawModules = false;
void RecordRunOnce(CallbackRegistry& registry)
{
    ++s_RunOnceCalls;
    s_RunOnceRegistry = &registry;
    s_RunOnceSawModules = registry.initialize.GetNumRegistered() == kModuleCount;
}
} // namespace

TEST(ModuleInitialization, RegistrationOrderIsTheEnginesFixedModuleOrder)
{
    for (int i = 0; i < kModuleCount; ++i)
        EXPECT_EQ(kModuleRegistrationOrder[i], kExpectedOrder[i].function)
            << "position " << i + 1 << " should be " << kExpectedOrder[i].name;
}

TEST(ModuleInitialization, EveryModuleTakesExactlyOneEntryInEachList)
{
    EXPECT_IN_CHILD_PROCESS({
        CallbackRegistry& registry = GetCallbackRegistry();
        for (int i = 0; i < kModuleCount; ++i)
        {
            const ListCounts before = CountEntries(registry);
            kModuleRegistrationOrder[i]();
            const ListCounts after = CountEntries(registry);
            EXPECT_EQ(after.internalCalls, before.internalCalls + 1) << kExpectedOrder[i].name;
            EXPECT_EQ(after.initialize, before.initialize + 1) << kExpectedOrder[i].name;
            EXPECT_EQ(after.cleanup, before.cleanup + 1) << kExpectedOrder[i].name;
        }
    });
}

TEST(ModuleInitialization, RunsOnceHoweverOftenItIsReached)
{
    EXPECT_IN_CHILD_PROCESS({
        CallbackRegistry& registry = GetCallbackRegistry();
        ASSERT_TRUE(RegisterRunOnceCallback(&RecordRunOnce));
        EXPECT_EQ(registry.modulesInitialized, 0);

        InitializeModulesOnce(registry);
        InitializeModulesOnce(registry);
        InitializeModulesOnce(GetCallbackRegistry());

        const ListCounts counts = CountEntries(registry);
        EXPECT_EQ(counts.internalCalls, 39u);
        EXPECT_EQ(counts.initialize, 39u);
        EXPECT_EQ(counts.cleanup, 39u);
        EXPECT_EQ(registry.modulesInitialized, 1);
        EXPECT_EQ(s_RunOnceCalls, 1);
        EXPECT_EQ(s_RunOnceRegistry, &registry);
        EXPECT_TRUE(s_RunOnceSawModules) << "the run-once list fires after the modules registered";
    });
}

TEST(ModuleInitialization, RunsTheRuntimeInitialisersThatHaveNotRunYet)
{
    EXPECT_IN_CHILD_PROCESS({
        RegisterRuntimeInitializeAndCleanup::Register(&CountRuntimeInitializer, nullptr, 0, nullptr);
        InitializeModulesOnce(GetCallbackRegistry());
        EXPECT_EQ(s_RuntimeInitializerRuns, 1);
        // Module initialisation is done, and an initialiser that already ran does not run again.
        ExecuteRuntimeInitializations();
        InitializeModulesOnce(GetCallbackRegistry());
        EXPECT_EQ(s_RuntimeInitializerRuns, 1);
    });
}

TEST(ModuleInitialization, FixedPointsFireTheModulesCallbacksInTheirOrder)
{
    EXPECT_IN_CHILD_PROCESS({
        CallbackRegistry& registry = GetCallbackRegistry();
        GlobalCallbackLists& lists = GetGlobalCallbackLists();
        for (const PublishedInterface& published : kPublished)
            EXPECT_FALSE(published.isSet()) << published.name;

        // Internal-call registration is the first fixed point the player reaches.
        InitializeModulesOnce(registry);
        registry.registerInternalCalls.Invoke();
        for (const PublishedInterface& published : kPublished)
            EXPECT_FALSE(published.isSet()) << published.name << " before engine initialisation";

        const unsigned graphicsHooks = lists.engineGraphicsInitialized.GetNumRegistered();
        const unsigned scriptCacheHooks = lists.scriptCacheCreated.GetNumRegistered();
        const unsigned levelLoadHooks = lists.levelLoadFinishing.GetNumRegistered();
        const unsigned domainReloadHooks = lists.scriptDomainReloaded.GetNumRegistered();

        // Engine initialisation.
        InitializeModulesOnce(registry);
        registry.initialize.Invoke();
        for (const PublishedInterface& published : kPublished)
            EXPECT_TRUE(published.isSet()) << published.name;
        EXPECT_EQ(GetUnsetModuleInterface(), nullptr);
        EXPECT_EQ(GetVRModuleInterface(), nullptr) << "no VR device is loaded";
        EXPECT_EQ(lists.engineGraphicsInitialized.GetNumRegistered(), graphicsHooks + 2);
        EXPECT_EQ(lists.scriptCacheCreated.GetNumRegistered(), scriptCacheHooks + 1);
        EXPECT_EQ(lists.levelLoadFinishing.GetNumRegistered(), levelLoadHooks + 1);
        EXPECT_EQ(lists.scriptDomainReloaded.GetNumRegistered(), domainReloadHooks + 1);
        // The hooked events can fire while the modules are up.
        lists.engineGraphicsInitialized.Invoke();
        lists.levelLoadFinishing.Invoke();
        lists.scriptDomainReloaded.Invoke();

        // Engine clean-up.
        InitializeModulesOnce(registry);
        registry.cleanup.Invoke();
        for (const PublishedInterface& published : kPublished)
            EXPECT_FALSE(published.isSet()) << published.name << " after clean-up";
        EXPECT_EQ(lists.engineGraphicsInitialized.GetNumRegistered(), graphicsHooks);
        EXPECT_EQ(lists.scriptCacheCreated.GetNumRegistered(), scriptCacheHooks);
        EXPECT_EQ(lists.scriptDomainReloaded.GetNumRegistered(), domainReloadHooks);
        // The legacy particles keep their level-load hook: their clean-up callback is empty.
        EXPECT_EQ(lists.levelLoadFinishing.GetNumRegistered(), levelLoadHooks + 1);
        EXPECT_EQ(CountEntries(registry).initialize, 39u);
    });
}

TEST(ModuleInitialization, InitialisingTwiceKeepsThePublishedObjects)
{
    EXPECT_IN_CHILD_PROCESS({
        CallbackRegistry& registry = GetCallbackRegistry();
        InitializeModulesOnce(registry);
        registry.initialize.Invoke();
        PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
        AudioModuleInterface* audio = GetAudioModuleInterface();
        registry.initialize.Invoke();
        EXPECT_EQ(GetPhysicsModuleInterface(), physics);
        EXPECT_EQ(GetAudioModuleInterface(), audio);
        registry.cleanup.Invoke();
        registry.cleanup.Invoke();
        EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);
        EXPECT_EQ(GetAudioModuleInterface(), nullptr);
    });
}
