#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Player/PlayerSettingsAccess.h"

#include <cmath>
#include <type_traits>

#include "Platform/Linux/Services/PreferencesFolder.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/GUIDTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kPlayerSettingsClassID = 129;
constexpr std::int32_t kPlayerSettingsSlot = 0;
constexpr const char* kTexture2DReference = "PPtr<Texture2D>";
constexpr TransferMetaFlags kEditorOnlyVectorMetaFlags = 0x200000;
// The awake modes that apply the default cursor at once; settings read from a file (mode 3) are
// woken before the graphics device exists and apply it from the post-initialisation.
constexpr int kAwakeModeOfMadeSettings = 1;
constexpr int kAwakeModeOfChangedSettings = 2;

// The splash background colour: its channels carry meta flag 1.
struct StoredSplashColor
{
    MOXEL_DECLARE_SERIALIZE(ColorRGBA)
    ColorRGBAf* color;
};

template <class TransferFunction>
void StoredSplashColor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(color->r, "r", 1);
    transfer.Transfer(color->g, "g", 1);
    transfer.Transfer(color->b, "b", 1);
    transfer.Transfer(color->a, "a", 1);
}

// The background colour that data older than version 12 stored when nobody had chosen one.
bool IsOldDefaultSplashColor(const ColorRGBAf& c)
{
    return c.r == 34.0f / 255.0f && c.g == 44.0f / 255.0f && c.b == 54.0f / 255.0f && c.a == 1.0f;
}

// The game's names for the player-prefs folder, once the settings are loaded.
bool QueryGameNames(core::string& company, core::string& product)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    company = settings->GetCompanyName();
    product = settings->GetProductName();
    return true;
}

int QueryActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetDesiredColorSpace() : -1;
}

void RegisterPlayerSettingsFactoryEntry(void*)
{
    PlayerSettings::RegisterFactory();
}

void RemovePlayerSettingsFactoryEntry(void*)
{
    SetGameNamesQuery(nullptr);
    SetActiveColorSpaceQuery(nullptr);
    AttachCoreClassFactory(kPlayerSettingsClassID, nullptr, 0);
    AttachCoreClassHooks(kPlayerSettingsClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_PlayerSettingsFactoryEntry(&RegisterPlayerSettingsFactoryEntry,
                                                                 &RemovePlayerSettingsFactoryEntry);

void InitializePlayerSettingsClass()
{
    PlayerSettings::InitializeClass();
}

bool IsNear(float ratio, float known)
{
    return std::fabs(ratio - known) < 0.05f;
}
} // namespace

template <class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(logo, "logo", "PPtr<Sprite>");
    transfer.Transfer(duration, "duration");
    transfer.Align();
}

template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    StoredSplashColor color{&m_SplashScreenBackgroundColor};
    transfer.Transfer(color, "m_SplashScreenBackgroundColor", kEditorOnlyVectorMetaFlags);
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // The enclosing settings node is current again here.
        if (transfer.IsVersionAtMost(11) && IsOldDefaultSplashColor(m_SplashScreenBackgroundColor))
            m_SplashScreenBackgroundColor = GetDefaultBackgroundColor();
    }
    transfer.Transfer(m_ShowMoxelSplashScreen, "m_ShowMoxelSplashScreen");
    transfer.Transfer(m_ShowMoxelSplashLogo, "m_ShowMoxelSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape",
                                    kTexture2DReference);
    transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait",
                                    kTexture2DReference);
    transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen",
                                    kTexture2DReference);
}

template <class TransferFunction>
void PlayerSettings::AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

template <class TransferFunction>
void PlayerSettings::VRSettings::DeviceNone::Transfer(TransferFunction&)
{
}

template <class TransferFunction>
void PlayerSettings::VRSettings::Cardboard::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Align();
    transfer.Transfer(enableTransitionView, "enableTransitionView");
}

template <class TransferFunction>
void PlayerSettings::VRSettings::Daydream::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
    transfer.Align();
}

template <class TransferFunction>
void PlayerSettings::VRSettings::HoloLens::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
}

template <class TransferFunction>
void PlayerSettings::VRSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(none, "none");
    transfer.Align();
    transfer.TransferWithTypeString(cardboard, "cardboard", "Google");
    transfer.Align();
    transfer.TransferWithTypeString(daydream, "daydream", "Google");
    transfer.Align();
    transfer.Transfer(hololens, "hololens");
    transfer.Align();
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kLayoutVersion);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.TransferWithTypeString(defaultCursor, "defaultCursor", kTexture2DReference);
    transfer.Transfer(cursorHotspot, "cursorHotspot", kEditorOnlyVectorMetaFlags);
    m_SplashScreenSettings.Transfer(transfer);
    transfer.TransferWithTypeString(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen",
                                    kTexture2DReference);
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(resizableWindowFollower, "resizableWindowFollower");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    if (macFullscreenMode == 0)
        macFullscreenMode = 1; // the deprecated capture mode is never kept
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    std::int32_t inputSource = metroInputSource;
    transfer.Transfer(inputSource, "metroInputSource");
    metroInputSource = inputSource;
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem,
                      "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
}

PlayerSettings::PlayerSettings(MemLabelIdentifier label)
    : GlobalGameManager(label), productGUID(), cloudProjectId(kMemString), projectName(kMemString),
      organizationId(kMemString), companyName(kMemString), productName(kMemString),
      m_SplashScreenSettings(this), m_StackTraceTypes(kMemDynamicArray), macAppStoreCategory(kMemString),
      absoluteURL(kMemString), srcValue(kMemString), bundleVersion(kMemString),
      preloadedAssets(kMemDynamicArray)
{
    Reset();
}

bool PlayerSettings::RegisterFactory()
{
    // The platform's folders, the file system's application folders and the colour space read the
    // settings through these queries, so that those lower layers do not reach up to the player.
    SetGameNamesQuery(&QueryGameNames);
    SetActiveColorSpaceQuery(&QueryActiveColorSpace);
    return AttachCoreClassFactory(kPlayerSettingsClassID, &ProduceClassObject<PlayerSettings>,
                                  static_cast<std::int32_t>(sizeof(PlayerSettings))) &&
           AttachCoreClassHooks(kPlayerSettingsClassID, &InitializePlayerSettingsClass,
                                &PlayerSettings::PostInitializeClass, nullptr);
}

void PlayerSettings::InitializeClass()
{
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterRenamedField("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterRenamedField("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterRenamedField("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterRenamedField("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    cloudEnabled = false;
    m_HolographicTrackingLossScreen = PPtr<Object>();
    defaultCursor = PPtr<Object>();
    cursorHotspot = Vector2f{0.0f, 0.0f};
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    displayResolutionDialog = 1;
    m_SupportedAspectRatios = AspectRatios();
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    ResizeStackTraceTypes();
    androidShowActivityIndicatorOnLoading = -1;
    iosShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    ignoreAlphaClear = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    forceIOSSpeakersWhenRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    visibleInBackground = true;
    allowFullscreenSwitch = true;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    forceSingleInstance = false;
    resizableWindow = false;
    resizableWindowFollower = false;
    gpuSkinning = false;
    graphicsJobs = false;
    graphicsJobMode = 0;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxSpeechDB = 0;
    xboxEnableFitness = false;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    xboxOneDisableEsram = false;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    enableNativePlatformBackendsForNewInputSystem = false;
    disableOldInputManagerSupport = false;
    targetPixelDensity = 0;
    resolutionScalingMode = 0;
    m_SplashScreenSettings.Reset();
    bundleVersion = "1.0";
    macAppStoreCategory = "public.app-category.games";
    preloadedAssets.clear();
    preloadedAssets.shrink_to_fit();
}

void PlayerSettings::ResizeStackTraceTypes()
{
    // Entries already present are kept; missing ones get the default mode 1.
    m_StackTraceTypes.resize(kLogTypeCount, 1);
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_StackTraceTypes.size() != static_cast<std::size_t>(kLogTypeCount))
        ResizeStackTraceTypes();
}

void PlayerSettings::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    if ((awakeMode == kAwakeModeOfMadeSettings || awakeMode == kAwakeModeOfChangedSettings) && IsGfxDeviceCreated())
        ApplyDefaultCursor();
    // Loading may not have run the consistency check; never read past the stored entries.
    if (m_StackTraceTypes.size() != static_cast<std::size_t>(kLogTypeCount))
        ResizeStackTraceTypes();
    const std::size_t count = m_StackTraceTypes.size();
    for (int logType = 0; logType < kLogTypeCount && static_cast<std::size_t>(logType) < count; ++logType)
        SetStackTraceLogType(logType, m_StackTraceTypes[logType]);
}

void PlayerSettings::ApplyDefaultCursor() const
{
    auto* texture = static_cast<Texture2D*>(InstanceIDToObjectOfType(defaultCursor.GetInstanceID(), TypeOf<Texture2D>()));
    SetPlatformDefaultCursor(texture, cursorHotspot);
}

void PlayerSettings::PostInitializeClass()
{
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

bool* PlayerSettings::SelectAutoRotationFlag(int orientation)
{
    switch (orientation)
    {
    case 0:
        return &allowedAutorotateToPortrait;
    case 1:
        return &allowedAutorotateToPortraitUpsideDown;
    case 2:
        return &allowedAutorotateToLandscapeRight;
    case 3:
        return &allowedAutorotateToLandscapeLeft;
    default:
        return nullptr;
    }
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    const bool* flag = const_cast<PlayerSettings*>(this)->SelectAutoRotationFlag(orientation);
    if (flag == nullptr)
    {
        ErrorString("orientation out of range");
        return false;
    }
    return *flag;
}

void PlayerSettings::SetAutoRotationAllowed(int orientation, bool allowed)
{
    bool* flag = SelectAutoRotationFlag(orientation);
    if (flag != nullptr)
        *flag = allowed;
    else
        ErrorString("orientation out of range, ignoring");
    if (defaultScreenOrientation == 4 && !allowedAutorotateToPortrait &&
        !allowedAutorotateToPortraitUpsideDown && !allowedAutorotateToLandscapeRight &&
        !allowedAutorotateToLandscapeLeft)
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

bool PlayerSettings::IsAspectRatioSupported(int width, int height) const
{
    if (width == 0 || height == 0)
        return m_SupportedAspectRatios.others;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    bool nearKnownRatio = false;
    const float knownRatios[3] = {4.0f / 3.0f, 1.25f, 1.6f};
    const bool flags[3] = {m_SupportedAspectRatios.ratio4x3, m_SupportedAspectRatios.ratio5x4,
                           m_SupportedAspectRatios.ratio16x10};
    for (int i = 0; i < 3; ++i)
    {
        if (!IsNear(ratio, knownRatios[i]))
            continue;
        if (flags[i])
            return true;
        nearKnownRatio = true;
    }
    if (IsNear(ratio, 16.0f / 9.0f))
        return m_SupportedAspectRatios.ratio16x9;
    return nearKnownRatio ? false : m_SupportedAspectRatios.others;
}

void PlayerSettings::SetMacFullscreenMode(int mode)
{
    if (mode == 0)
    {
        WarningString("MacFullscreenMode.CaptureDisplay is deprecated and no longer supported. Will use "
                      "MacFullscreenMode.FullscreenWindow instead.");
        mode = 1;
    }
    macFullscreenMode = mode;
}

void PlayerSettings::SetSubmitAnalytics(bool enabled)
{
    if (submitAnalytics != enabled)
        submitAnalytics = enabled;
}

int PlayerSettings::GetStackTraceType(int logType) const
{
    if (logType < 0 || static_cast<std::size_t>(logType) >= m_StackTraceTypes.size())
        return 0;
    return m_StackTraceTypes[logType];
}

void PlayerSettings::SetStackTraceType(int logType, int mode)
{
    if (logType < 0 || logType >= kLogTypeCount)
        return;
    SetStackTraceLogType(logType, mode);
    if (static_cast<std::size_t>(logType) < m_StackTraceTypes.size())
        m_StackTraceTypes[logType] = mode;
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings& GetPlayerSettings()
{
    return *static_cast<PlayerSettings*>(GetManagerFromContext(kPlayerSettingsSlot));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // Defined beside the class so that every reader of the settings links its factory entry.
    return GetManagerOfTypeFromContext<PlayerSettings>(kPlayerSettingsSlot);
}
