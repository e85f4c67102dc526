#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/Tests/PlayerSettingsTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/VirtualFileSystem/ApplicationFolders.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Messages reported since entry number from.
std::vector<std::string> MessagesSince(const LogCapture& log, std::size_t from = 0)
{
    std::vector<std::string> messages;
    const std::vector<LogCapture::Entry> entries = log.Entries();
    for (std::size_t i = from; i < entries.size(); ++i)
        messages.push_back(entries[i].message);
    return messages;
}

class PlayerSettingsTest : public PlayerSettingsTestFixture
{
protected:
    // A value different from the default in every stored field.
    static void Fill(PlayerSettings& s)
    {
        s.productGUID = GUID(0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
        s.AndroidProfiler = true;
        s.defaultScreenOrientation = 3;
        s.targetDevice = 7;
        s.useOnDemandResources = true;
        s.accelerometerFrequency = 30;
        s.companyName = "Acme";
        s.productName = "Rocket Game";
        s.defaultCursor = PPtr<Object>(42);
        s.cursorHotspot = Vector2f{1.5f, -2.0f};
        SplashScreenSettings& splash = s.m_SplashScreenSettings;
        splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f);
        splash.m_ShowMoxelSplashLogo = false;
        splash.m_SplashScreenOverlayOpacity = 0.5f;
        splash.m_SplashScreenAnimation = 2;
        splash.m_SplashScreenLogoStyle = 0;
        splash.m_SplashScreenDrawMode = 1;
        splash.m_SplashScreenBackgroundAnimationZoom = 2.0f;
        splash.m_SplashScreenLogoAnimationZoom = 3.0f;
        splash.m_SplashScreenBackgroundLandscapeAspect = 4.0f;
        splash.m_SplashScreenBackgroundPortraitAspect = 5.0f;
        splash.m_SplashScreenBackgroundLandscapeUvs = Rectf{0.5f, 0.25f, 2.0f, 4.0f};
        splash.m_SplashScreenBackgroundPortraitUvs = Rectf{-1.0f, 8.0f, 0.5f, 16.0f};
        splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Object>(61), 2.5f});
        splash.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Object>(62), 0.75f});
        splash.m_SplashScreenBackgroundLandscape = PPtr<Object>(63);
        splash.m_SplashScreenBackgroundPortrait = PPtr<Object>(64);
        splash.m_VirtualRealitySplashScreen = PPtr<Object>(65);
        s.m_HolographicTrackingLossScreen = PPtr<Object>(44);
        s.defaultScreenWidth = 1920;
        s.defaultScreenHeight = 1080;
        s.defaultScreenWidthWeb = 800;
        s.defaultScreenHeightWeb = 450;
        s.m_StereoRenderingPath = 2;
        s.m_ActiveColorSpace = 1;
        s.m_MTRendering = false;
        s.m_MobileMTRendering = true;
        for (int i = 0; i < PlayerSettings::kLogTypeCount; ++i)
            s.m_StackTraceTypes[i] = i;
        s.iosShowActivityIndicatorOnLoading = 5;
        s.androidShowActivityIndicatorOnLoading = 6;
        s.tizenShowActivityIndicatorOnLoading = 7;
        s.iosAppInBackgroundBehavior = 2;
        s.displayResolutionDialog = 2;
        s.iosAllowHTTPDownload = false;
        s.allowedAutorotateToPortraitUpsideDown = false;
        s.allowedAutorotateToLandscapeLeft = false;
        s.use32BitDisplayBuffer = false;
        s.disableDepthAndStencilBuffers = true;
        s.defaultIsFullScreen = false;
        s.runInBackground = true;
        s.forceIOSSpeakersWhenRecording = true;
        s.submitAnalytics = false;
        s.usePlayerLog = false;
        s.resizableWindow = true;
        s.macAppStoreCategory = "games.puzzle";
        s.graphicsJobs = true;
        s.xboxEnableFitness = true;
        s.allowFullscreenSwitch = false;
        s.graphicsJobMode = 1;
        s.macFullscreenMode = 3;
        s.d3d9FullscreenMode = 4;
        s.d3d11FullscreenMode = 5;
        s.xboxSpeechDB = 0xA0B0C0D0u;
        s.xboxEnableGuest = true;
        s.n3dsEnableSharedListOpt = false;
        s.xboxOneLoggingLevel = 3;
        s.videoMemoryForVertexBuffers = 64;
        s.psp2AcquireBGM = false;
        s.wiiUTVResolution = 2;
        s.wiiUGamePadMSAA = 4;
        s.wiiUSupportsMotionPlus = true;
        s.wiiUControllerCount = 3;
        s.m_SupportedAspectRatios.ratio5x4 = false;
        s.m_SupportedAspectRatios.others = false;
        s.bundleVersion = "2.3.4";
        s.preloadedAssets.push_back(PPtr<Object>(51));
        s.preloadedAssets.push_back(PPtr<Object>(52));
        s.metroInputSource = 2;
        s.m_HolographicPauseOnTrackingLoss = false;
        s.xboxOneEnable7thCore = true;
        s.vrSettings.cardboard.depthFormat = 2;
        s.vrSettings.cardboard.enableTransitionView = true;
        s.vrSettings.daydream.depthFormat = 3;
        s.vrSettings.daydream.useSustainedPerformanceMode = true;
        s.vrSettings.hololens.depthFormat = 0;
        s.useHDRDisplay = true;
        s.targetPixelDensity = 300;
        s.resolutionScalingMode = 1;
        s.cloudProjectId = "cloud-1";
        s.projectName = "Rocket";
        s.organizationId = "acme-org";
        s.cloudEnabled = true;
        s.disableOldInputManagerSupport = true;
    }

    // The stored form of Fill's values, written out field by field in the stored order.
    static TestBytes StoredForm(bool bigEndian)
    {
        StreamBytes b(bigEndian);
        b.U32(0x11111111u).U32(0x22222222u).U32(0x33333333u).U32(0x44444444u);
        b.U8(1).Align().I32(3).I32(7).U8(1).Align().I32(30).Align();
        b.Str("Acme").Str("Rocket Game").Link(42).U32(FloatBits(1.5f)).U32(FloatBits(-2.0f));
        // The splash screen record.
        b.U32(FloatBits(0.25f)).U32(FloatBits(0.5f)).U32(FloatBits(0.75f)).U32(FloatBits(0.125f));
        b.U8(1).U8(0).Align().U32(FloatBits(0.5f)).I32(2).I32(0).I32(1).Align();
        for (float value : {2.0f, 3.0f, 4.0f, 5.0f, 0.5f, 0.25f, 2.0f, 4.0f, -1.0f, 8.0f, 0.5f, 16.0f})
            b.U32(FloatBits(value));
        b.I32(2).Link(61).U32(FloatBits(2.5f)).Link(62).U32(FloatBits(0.75f)).Align();
        b.Link(63).Link(64).Link(65);
        b.Link(44).I32(1920).I32(1080).I32(800).I32(450).I32(2).I32(1);
        b.U8(0).U8(1).Align();
        b.I32(6);
        for (int i = 0; i < 6; ++i)
            b.I32(i);
        b.Align().I32(5).I32(6).I32(7).I32(2).I32(2);
        // iosAllowHTTPDownload, the four rotations, OS rotation, 32-bit buffer, no depth buffers.
        b.U8(0).U8(1).U8(0).U8(1).U8(0).U8(1).U8(0).U8(1).Align();
        // Full screen .. resizable window, then the kept byte after it.
        b.U8(0).U8(1).U8(1).U8(0).U8(0).U8(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(1).U8(0).Align();
        b.Str("games.puzzle");
        // gpuSkinning, graphicsJobs, four xbox flags, fitness, visible in background, switch.
        b.U8(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(1).U8(1).U8(0).Align();
        b.I32(1).I32(3).I32(4).I32(5).Align();
        b.U32(0xA0B0C0D0u).U8(0).Align().U8(1).Align().U8(0).Align();
        b.U8(0).U8(0).U8(0).U8(0).Align();
        b.I32(0).I32(0).I32(3).U8(0).Align();
        b.I32(64).I32(0).U8(0).Align();
        b.I32(2).I32(4).U8(0).U8(0).U8(0).U8(1).U8(0).U8(1).Align();
        b.I32(3);
        // Aspect ratios 4:3, 5:4, 16:10, 16:9, Others.
        b.U8(1).U8(0).U8(1).U8(1).U8(0).Align();
        b.Str("2.3.4").I32(2).Link(51).Link(52).Align();
        b.I32(2).U8(0).U8(0).U8(1).Align();
        // VR: cardboard, daydream, hololens.
        b.I32(2).U8(1).Align().I32(3).U8(1).Align().I32(0).Align();
        b.U8(0).Align().U8(1).Align().I32(300).I32(1).Align();
        b.Str("cloud-1").Str("Rocket").Str("acme-org").U8(1).U8(0).U8(1);
        return b.Bytes();
    }
};

TEST_F(PlayerSettingsTest, ConstructedSettingsHoldTheDefaults)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTypeInfo()->classID, kPlayerSettingsClassID);
    EXPECT_EQ(s->defaultScreenWidth, 1024);
    EXPECT_EQ(s->defaultScreenHeight, 768);
    EXPECT_EQ(s->defaultScreenOrientation, 4);
    EXPECT_EQ(s->macFullscreenMode, 2);
    EXPECT_EQ(s->vrSettings.hololens.depthFormat, 1);
    EXPECT_EQ(s->bundleVersion, "1.0");
    EXPECT_EQ(s->macAppStoreCategory, "public.app-category.games");
    ASSERT_EQ(s->m_StackTraceTypes.size(), 6u);
    for (std::int32_t mode : s->m_StackTraceTypes)
        EXPECT_EQ(mode, 1);
    EXPECT_TRUE(s->usePlayerLog);
    EXPECT_TRUE(s->companyName.empty());
}

TEST_F(PlayerSettingsTest, ResetKeepsTheIdentityAndRestoresTheRest)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    s->m_StackTraceTypes.resize(2);
    s->Reset();
    EXPECT_EQ(s->companyName, "Acme");
    EXPECT_EQ(s->productName, "Rocket Game");
    EXPECT_EQ(s->cloudProjectId, "cloud-1");
    EXPECT_EQ(s->productGUID.data[3], 0x44444444u);
    EXPECT_EQ(s->defaultScreenWidth, 1024);
    EXPECT_EQ(s->bundleVersion, "1.0");
    EXPECT_TRUE(s->preloadedAssets.empty());
    // Entries already there are kept, missing ones are 1.
    ASSERT_EQ(s->m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(s->m_StackTraceTypes[1], 1);
    EXPECT_EQ(s->m_StackTraceTypes[0], 0);
}

TEST_F(PlayerSettingsTest, SettingsPointerAndColourSpaceFollowTheManagerSlot)
{
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    RegisterGlobalGameManager(s);
    EXPECT_EQ(GetPlayerSettingsPtr(), s);
    EXPECT_EQ(&GetPlayerSettings(), s);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    s->SetDesiredColorSpace(1);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // Deleting the manager empties its slot again.
    DeleteObject(s);
    m_Made.clear();
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST_F(PlayerSettingsTest, CheckConsistencyClampsTheColourSpaceAndPadsStackTraces)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    const struct
    {
        int stored;
        int expected;
    } cases[] = {{5, 1}, {-3, 0}, {0, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        s->SetDesiredColorSpace(c.stored);
        s->CheckConsistency();
        EXPECT_EQ(s->GetDesiredColorSpace(), c.expected) << c.stored;
    }
    s->m_StackTraceTypes.resize(2);
    s->m_StackTraceTypes[0] = 0;
    s->m_StackTraceTypes[1] = 2;
    s->CheckConsistency();
    ASSERT_EQ(s->m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(s->m_StackTraceTypes[0], 0);
    EXPECT_EQ(s->m_StackTraceTypes[1], 2);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(s->m_StackTraceTypes[i], 1);
    s->m_StackTraceTypes.resize(9, 2);
    s->CheckConsistency();
    EXPECT_EQ(s->m_StackTraceTypes.size(), 6u);
}

TEST_F(PlayerSettingsTest, AspectRatioChecks)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    const struct
    {
        bool others, r4x3, r5x4, r16x10, r16x9;
        int width, height;
        bool expected;
    } cases[] = {
        {true, false, true, true, true, 1024, 768, false}, // 4:3 off, not "other"
        {true, false, false, false, false, 1000, 300, true},
        {false, true, true, true, true, 1000, 300, false},
        {false, true, true, true, true, 0, 768, false},
        {true, false, false, false, false, 1024, 0, true},
        {false, false, true, false, false, 129, 100, true}, // 1.29: near 4:3 and 5:4
        {false, false, false, false, false, 129, 100, false},
        {false, false, false, false, true, 1920, 1080, true},
        {true, true, true, true, false, 1920, 1080, false},
        {false, false, false, true, false, 1280, 800, true},
    };
    for (const auto& c : cases)
    {
        s->m_SupportedAspectRatios = {c.others, c.r4x3, c.r5x4, c.r16x10, c.r16x9};
        EXPECT_EQ(s->IsAspectRatioSupported(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

TEST_F(PlayerSettingsTest, AutoRotationFlagsAndTheirErrors)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    LogCapture log;
    for (int orientation = 0; orientation < 3; ++orientation)
        s->SetAutoRotationAllowed(orientation, false);
    EXPECT_TRUE(MessagesSince(log).empty());
    s->SetAutoRotationAllowed(3, false);
    EXPECT_TRUE(s->GetAutoRotationAllowed(0));
    EXPECT_FALSE(s->GetAutoRotationAllowed(3));
    EXPECT_EQ(MessagesSince(log),
              std::vector<std::string>{"all orientations are disabled for auto-rotation. Enabling Portrait"});

    std::size_t mark = log.Entries().size();
    s->allowedAutorotateToPortrait = false;
    s->SetAutoRotationAllowed(7, true);
    EXPECT_EQ(
        MessagesSince(log, mark),
        (std::vector<std::string>{"orientation out of range, ignoring",
                                  "all orientations are disabled for auto-rotation. Enabling Portrait"}));
    EXPECT_TRUE(s->allowedAutorotateToPortrait);

    mark = log.Entries().size();
    EXPECT_FALSE(s->GetAutoRotationAllowed(-1));
    EXPECT_EQ(MessagesSince(log, mark), std::vector<std::string>{"orientation out of range"});

    // Without automatic rotation as the default orientation, all four may stay off.
    s->defaultScreenOrientation = 1;
    for (int orientation = 0; orientation < 4; ++orientation)
        s->SetAutoRotationAllowed(orientation, false);
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_FALSE(s->GetAutoRotationAllowed(orientation));
}

TEST_F(PlayerSettingsTest, MacFullscreenCaptureModeBecomesWindowWithAWarning)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    LogCapture log;
    s->SetMacFullscreenMode(0);
    EXPECT_EQ(s->macFullscreenMode, 1);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "MacFullscreenMode.CaptureDisplay is deprecated and no longer supported. Will "
              "use MacFullscreenMode.FullscreenWindow instead.");
    EXPECT_EQ(entries[0].mode & kLogModeWarning, kLogModeWarning);
    s->SetMacFullscreenMode(0);
    EXPECT_EQ(log.Entries().size(), 2u);
    s->SetMacFullscreenMode(3);
    EXPECT_EQ(s->macFullscreenMode, 3);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(PlayerSettingsTest, StackTraceModesReachTheLog)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    int saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = GetStackTraceLogType(i);
    s->SetStackTraceType(2, 0);
    EXPECT_EQ(s->GetStackTraceType(2), 0);
    EXPECT_EQ(GetStackTraceLogType(2), 0);
    for (int i = 0; i < 6; ++i)
        s->m_StackTraceTypes[i] = i % 3;
    s->m_StackTraceTypes.resize(4);
    s->AwakeFromLoad(3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), i < 4 ? i % 3 : 1) << i;
    for (int i = 0; i < 6; ++i)
        SetStackTraceLogType(i, saved[i]);
}

TEST_F(PlayerSettingsTest, StoredFormIsTheFieldsInStoredOrder)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    EXPECT_EQ(WriteObjectStream(*s), StoredForm(false));
}

TEST_F(PlayerSettingsTest, BothByteOrdersReadBackEveryField)
{
    PlayerSettings* original = Make();
    ASSERT_NE(original, nullptr);
    Fill(*original);
    const TestBytes expected = WriteObjectStream(*original);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        PlayerSettings* read = Make();
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = StoredForm(bigEndian);
        const TestReadResult result =
            bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes, kTransferSwapEndianess)
                      : ReadObjectStream(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_EQ(WriteObjectStream(*read), expected);
        EXPECT_EQ(read->productName, "Rocket Game");
        EXPECT_EQ(read->xboxSpeechDB, 0xA0B0C0D0u);
        EXPECT_EQ(read->cursorHotspot.y, -2.0f);
        ASSERT_EQ(read->preloadedAssets.size(), 2u);
        EXPECT_EQ(read->preloadedAssets[1].GetInstanceID(), 52);
        EXPECT_EQ(read->vrSettings.daydream.depthFormat, 3);
        ASSERT_EQ(read->m_SplashScreenSettings.m_SplashScreenLogos.size(), 2u);
        EXPECT_EQ(read->m_SplashScreenSettings.m_SplashScreenLogos[1].duration, 0.75f);
        EXPECT_EQ(read->m_SplashScreenSettings.m_SplashScreenBackgroundPortraitUvs.height, 16.0f);
    }
}

TEST_F(PlayerSettingsTest, CaptureFullscreenModeIsWrittenAsStoredAndReadAsWindow)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    s->macFullscreenMode = 0;
    const TestBytes bytes = WriteObjectStream(*s);
    EXPECT_EQ(s->macFullscreenMode, 1);
    PlayerSettings* read = Make();
    ASSERT_NE(read, nullptr);
    ReadObjectStream(*read, bytes);
    EXPECT_EQ(read->macFullscreenMode, 1);
    // The stored value stays 0: a reader without the repair would see the old mode.
    s->macFullscreenMode = 1;
    EXPECT_NE(WriteObjectStream(*s), bytes);
}

TEST_F(PlayerSettingsTest, TypeTreeDescribesTheStoredLayout)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*s, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root.GetNode().m_Version, 12);
    int count = 0;
    std::string first, last;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
    {
        if (count == 0)
            first = child.Name();
        last = child.Name();
        ++count;
    }
    EXPECT_EQ(first, "productGUID");
    EXPECT_EQ(last, "disableOldInputManagerSupport");
    EXPECT_EQ(count, 119);
    std::string vrRecords;
    for (TypeTreeIterator child = root.FindChildByPath("vrSettings").FirstChild(); !child.IsNull();
         child = child.Next())
        vrRecords += std::string(child.Name()) + ":" + child.Type() + " ";
    EXPECT_EQ(vrRecords, "none:DeviceNone cardboard:Google daydream:Google hololens:HoloLens ");
    EXPECT_EQ(root.FindChildByPath("m_SupportedAspectRatios").GetNode().m_ByteSize, 5);
    EXPECT_STREQ(root.FindChildByPath("vrSettings.cardboard").Type(), "Google");
    EXPECT_STREQ(root.FindChildByPath("defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(root.FindChildByPath("productGUID.data[2]").Type(), "unsigned int");
    EXPECT_EQ(root.FindChildByPath("cursorHotspot").GetNode().m_MetaFlag & 0x200000, 0x200000);
    EXPECT_EQ(root.FindChildByPath("m_SplashScreenBackgroundColor").GetNode().m_MetaFlag & 0x200000,
              0x200000);
    EXPECT_EQ(root.FindChildByPath("m_SplashScreenBackgroundColor.a").GetNode().m_MetaFlag & 1, 1);
    EXPECT_EQ(root.FindChildByPath("m_SplashScreenBackgroundLandscapeUvs").GetNode().m_Version, 2);
    EXPECT_STREQ(root.FindChildByPath("m_SplashScreenLogos.Array.data.logo").Type(), "PPtr<Sprite>");
    // The splash fields sit between the cursor hot spot and the tracking-loss texture.
    EXPECT_STREQ(root.FindChildByPath("cursorHotspot").Next().Name(), "m_SplashScreenBackgroundColor");
    EXPECT_STREQ(root.FindChildByPath("m_VirtualRealitySplashScreen").Next().Name(),
                 "m_HolographicTrackingLossScreen");
}

TEST_F(PlayerSettingsTest, SafeReaderTakesTheCurrentLayout)
{
    PlayerSettings* original = Make();
    ASSERT_NE(original, nullptr);
    Fill(*original);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*original, tree));
    const TestBytes bytes = WriteObjectStream(*original);
    PlayerSettings* read = Make();
    ASSERT_NE(read, nullptr);
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

// Older data: a few fields under their old names, the rest absent.
struct OldLayout
{
    std::int32_t width = 800;
    bool singlePass = true;
    core::string company{"Old Co", kMemString};
    core::string version{"0.9", kMemString};
};

TEST_F(PlayerSettingsTest, SafeReaderTakesOldNamesAndKeepsWhatIsAbsent)
{
    OldLayout old;
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
        builder.BeginTransfer("Base", "PlayerSettings", &old, kNoMetaFlags);
        builder.SetVersion(11);
        builder.Transfer(old.width, "defaultWebScreenWidth");
        builder.Transfer(old.singlePass, "singlePassStereoRendering");
        builder.Align();
        builder.Transfer(old.company, "companyName");
        builder.Transfer(old.version, "iPhoneBundleVersion");
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    const TestBytes bytes = StreamBytes().I32(800).U8(1).Align().Str("Old Co").Str("0.9").Bytes();
    PlayerSettings* read = Make();
    ASSERT_NE(read, nullptr);
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(read->defaultScreenWidthWeb, 800);
    EXPECT_EQ(read->m_StereoRenderingPath, 1);
    EXPECT_EQ(read->companyName, "Old Co");
    EXPECT_EQ(read->bundleVersion, "0.9");
    EXPECT_EQ(read->defaultScreenHeightWeb, 600);
    EXPECT_EQ(read->defaultScreenWidth, 1024);
}

TEST_F(PlayerSettingsTest, SplashDefaultsAndTheirReset)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    const SplashScreenSettings& splash = s->m_SplashScreenSettings;
    EXPECT_EQ(splash.GetOwner(), s);
    const ColorRGBAf& color = splash.m_SplashScreenBackgroundColor;
    EXPECT_EQ(FloatBits(color.r), 0x3E0C8C8Du);
    EXPECT_EQ(FloatBits(color.g), 0x3DF8F8F9u);
    EXPECT_EQ(FloatBits(color.b), 0x3E008081u);
    EXPECT_EQ(FloatBits(color.a), 0x3F800000u);
    EXPECT_TRUE(splash.m_ShowMoxelSplashScreen);
    EXPECT_EQ(splash.m_SplashScreenLogoStyle, 1);
    EXPECT_EQ(splash.m_SplashScreenBackgroundPortraitUvs.width, 1.0f);
    Fill(*s);
    s->Reset();
    EXPECT_TRUE(splash.m_SplashScreenLogos.empty());
    EXPECT_TRUE(splash.m_ShowMoxelSplashLogo);
    EXPECT_EQ(splash.m_VirtualRealitySplashScreen.GetInstanceID(), 0);
}

// Older data holding only the splash background colour.
TEST_F(PlayerSettingsTest, OldDefaultSplashColourIsReplacedOnlyInOlderData)
{
    const struct
    {
        int version;
        std::uint32_t alpha;
        bool replaced;
    } cases[] = {
        {11, 0x3F800000u, true},                 // (34, 44, 54, 255) / 255 in version 11
        {12, 0x3F800000u, false},                // the same colour in current data
        {11, FloatBits(254.0f / 255.0f), false}, // alpha differs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ColorRGBAf stored;
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, kNoTransferFlags, &stored, sizeof(stored));
            builder.BeginTransfer("Base", "PlayerSettings", &stored, kNoMetaFlags);
            builder.SetVersion(c.version);
            builder.Transfer(stored, "m_SplashScreenBackgroundColor");
            builder.EndTransfer();
            ASSERT_FALSE(builder.HasFailed());
        }
        const TestBytes bytes =
            StreamBytes().U32(0x3E088889u).U32(0x3E30B0B1u).U32(0x3E58D8D9u).U32(c.alpha).Bytes();
        PlayerSettings* read = Make();
        ASSERT_NE(read, nullptr);
        SafeReadObjectStream(*read, tree, bytes);
        const ColorRGBAf& color = read->m_SplashScreenSettings.m_SplashScreenBackgroundColor;
        EXPECT_EQ(FloatBits(color.r), c.replaced ? 0x3E0C8C8Du : 0x3E088889u);
        EXPECT_EQ(FloatBits(color.a), c.replaced ? 0x3F800000u : c.alpha);
    }
}

// Records every reference met and answers with the ID plus 1000.
class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        seen.push_back(oldID);
        return oldID + 1000;
    }
    std::vector<InstanceID> seen;
};

TEST_F(PlayerSettingsTest, RemapperVisitsTheReferencesInStoredOrder)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    Fill(*s);
    RecordingMapping mapping;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    s->VirtualTransferRemap(remap);
    EXPECT_EQ(mapping.seen, (std::vector<InstanceID>{42, 61, 62, 63, 64, 65, 44, 51, 52}));
    EXPECT_EQ(s->defaultCursor.GetInstanceID(), 1042);
    EXPECT_EQ(s->preloadedAssets[1].GetInstanceID(), 1052);
    EXPECT_EQ(s->m_SplashScreenSettings.m_SplashScreenLogos[0].logo.GetInstanceID(), 1061);
    // Values that are not references are left alone.
    EXPECT_EQ(s->defaultScreenWidth, 1920);
}

TEST_F(PlayerSettingsTest, EmptyStackTraceListLoadsEmpty)
{
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    s->m_StackTraceTypes.clear();
    const TestBytes bytes = WriteObjectStream(*s);
    PlayerSettings* read = Make();
    ASSERT_NE(read, nullptr);
    ReadObjectStream(*read, bytes);
    EXPECT_TRUE(read->m_StackTraceTypes.empty());
    read->CheckConsistency();
    EXPECT_EQ(read->m_StackTraceTypes.size(), 6u);
}

std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

using PlayerSettingsFoldersDeathTest = PlayerSettingsTest;

TEST_F(PlayerSettingsFoldersDeathTest, SavedDataAndCacheFoldersAreNamedFromTheSettings)
{
    // The user folders are kept for the process once read, so this runs in a child.
    ScratchFolder home;
    ASSERT_TRUE(home.IsValid());
    // A cache folder of the oldest naming scheme is reused; the saved-data folder is created new.
    ASSERT_TRUE(home.MakeDirectory(".cache"));
    ASSERT_TRUE(home.MakeDirectory(".cache/moxel3d"));
    ASSERT_TRUE(home.MakeDirectory(".cache/moxel3d/Acme._abs"));
    ASSERT_TRUE(home.MakeDirectory(".cache/moxel3d/Acme._abs/Game:_"));
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    s->SetCompanyName(core::string("Acme.Labs"));
    s->SetProductName(core::string("Game:2"));
    RegisterGlobalGameManager(s);
    EXPECT_EXIT(
        {
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("XDG_CACHE_HOME");
            setenv("HOME", home.Path().c_str(), 1);
            const std::string persistent = Str(GetPersistentDataPath());
            const std::string cache = Str(GetTemporaryCachePath());
            const bool ok = persistent == home / ".config/moxel3d/Acme_Labs/Game_2" &&
                            IsDirectory(persistent) && cache == home / ".cache/moxel3d/Acme._abs/Game:_" &&
                            !IsDirectory(home / ".cache/moxel3d/Acme_Labs");
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PlayerSettingsTest, DefaultCacheNameComesFromTheSettings)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ScopedWorkingDirectory cwd(folder.Path());
    ASSERT_TRUE(cwd.Changed());
    // Without settings both names are empty.
    EXPECT_EQ(Str(GetDefaultCacheName()), "_");
    PlayerSettings* s = Make();
    ASSERT_NE(s, nullptr);
    s->SetCompanyName(core::string("x-y"));
    s->SetProductName(core::string("p.q"));
    RegisterGlobalGameManager(s);
    EXPECT_EQ(Str(GetDefaultCacheName()), "x-y_p_q");
    ASSERT_TRUE(folder.MakeDirectory("x_y_p_q"));
    EXPECT_EQ(Str(GetDefaultCacheName()), "x_y_p_q");
    ASSERT_TRUE(folder.MakeDirectory("x-__p._"));
    EXPECT_EQ(Str(GetDefaultCacheName()), "x-__p._");
}
} // namespace
