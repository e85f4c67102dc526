#pragma once
// PlayerSettings: the global manager of manager slot 0 holding the game's player configuration as
// it was set when the game was built (names, first window, colour space, stack-trace modes, and
// options of other targets that this player only keeps because they are part of the stored data).
// Created, loaded and woken on the main thread during start-up, then only read; no lock guards it.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Player/SplashScreenSettings.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/GUID.h"

class PlayerSettings : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)

    static constexpr int kLogTypeCount = 6;
    static constexpr int kLayoutVersion = 12;

    struct AspectRatios
    {
        MOXEL_DECLARE_SERIALIZE(AspectRatios)
        bool others = true;
        bool ratio4x3 = true;
        bool ratio5x4 = true;
        bool ratio16x10 = true;
        bool ratio16x9 = true;
    };

    struct VRSettings
    {
        MOXEL_DECLARE_SERIALIZE(VRSettings)
        struct DeviceNone
        {
            MOXEL_DECLARE_SERIALIZE(DeviceNone)
        };
        struct Cardboard
        {
            MOXEL_DECLARE_SERIALIZE(Cardboard)
            std::int32_t depthFormat = 0;
            bool enableTransitionView = false;
        };
        struct Daydream
        {
            MOXEL_DECLARE_SERIALIZE(Daydream)
            std::int32_t depthFormat = 0;
            bool useSustainedPerformanceMode = false;
        };
        struct HoloLens
        {
            MOXEL_DECLARE_SERIALIZE(HoloLens)
            std::int32_t depthFormat = 1;
        };
        DeviceNone none;
        Cardboard cardboard;
        Daydream daydream;
        HoloLens hololens;
    };

    explicit PlayerSettings(MemLabelIdentifier label);
    ~PlayerSettings() override = default;

    // Attaches the factory to the core record of ClassID 129 (a run-time initialisation entry of
    // this file does so at start-up).
    static bool RegisterFactory();
    // Registers the old names under which stored settings are still read.
    static void InitializeClass();

    void Reset() override;
    // Clamps the colour space into 0..1 and gives the stack-trace list exactly six entries.
    void CheckConsistency() override;
    // Hands the six stack-trace modes to the log; settings made or reset while the graphics device
    // exists apply their default cursor.
    void AwakeFromLoad(int awakeMode) override;
    // Hands the cursor texture (none when defaultCursor names no texture) with its hotspot to the
    // window layer as the default cursor; its system cursor stands for no texture.
    void ApplyDefaultCursor() const;
    // The class's post-initialisation, once the graphics device exists: loaded settings apply their
    // default cursor.
    static void PostInitializeClass();

    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    void SetDesiredColorSpace(int colorSpace) { m_ActiveColorSpace = colorSpace; }
    const core::string& GetCompanyName() const { return companyName; }
    const core::string& GetProductName() const { return productName; }
    void SetCompanyName(const core::string& name) { companyName.assign(name.data(), name.size()); }
    void SetProductName(const core::string& name) { productName.assign(name.data(), name.size()); }

    // Orientations 0 to 3: portrait, portrait upside down, landscape right, landscape left.
    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool allowed);
    bool IsAspectRatioSupported(int width, int height) const;
    void SetMacFullscreenMode(int mode);
    bool GetMTRendering() const { return m_MTRendering; }
    void SetMTRendering(bool enabled) { m_MTRendering = enabled; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool enabled);
    // logType is 0 to 5; others read 0 and are not stored.
    int GetStackTraceType(int logType) const;
    void SetStackTraceType(int logType, int mode);
    void SetWiiUTVResolution(int resolution) { wiiUTVResolution = resolution; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Readers elsewhere in the player read these fields directly.
    GUID productGUID;
    core::string cloudProjectId;
    bool cloudEnabled;
    core::string projectName;
    core::string organizationId;
    core::string companyName;
    core::string productName;
    SplashScreenSettings m_SplashScreenSettings;
    PPtr<Object> m_HolographicTrackingLossScreen;
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot;
    bool AndroidProfiler;
    std::int32_t defaultScreenOrientation;
    std::int32_t targetDevice;
    bool useOnDemandResources;
    std::int32_t accelerometerFrequency;
    std::int32_t defaultScreenWidth;
    std::int32_t defaultScreenHeight;
    std::int32_t defaultScreenWidthWeb;
    std::int32_t defaultScreenHeightWeb;
    std::int32_t displayResolutionDialog;
    AspectRatios m_SupportedAspectRatios;
    std::int32_t m_StereoRenderingPath;
    std::int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    dynamic_array<std::int32_t> m_StackTraceTypes;
    std::int32_t androidShowActivityIndicatorOnLoading;
    std::int32_t iosShowActivityIndicatorOnLoading;
    std::int32_t tizenShowActivityIndicatorOnLoading;
    std::int32_t iosAppInBackgroundBehavior;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool ignoreAlphaClear;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;
    bool forceIOSSpeakersWhenRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    std::int32_t macFullscreenMode;
    std::int32_t d3d9FullscreenMode;
    std::int32_t d3d11FullscreenMode;
    bool forceSingleInstance;
    bool resizableWindow;
    // Stored after resizableWindow; kept, never read.
    bool resizableWindowFollower;
    bool gpuSkinning;
    bool graphicsJobs;
    std::int32_t graphicsJobMode;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    std::uint32_t xboxSpeechDB;
    bool xboxEnableFitness;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    core::string macAppStoreCategory;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    std::int32_t xboxOneResolution;
    std::int32_t xboxOneMonoLoggingLevel;
    std::int32_t xboxOneLoggingLevel;
    bool xboxOneDisableEsram;
    std::int32_t videoMemoryForVertexBuffers;
    std::int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    std::int32_t wiiUTVResolution;
    std::int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    std::int32_t wiiUControllerCount;
    // Not stored; nothing in this player fills them.
    core::string absoluteURL;
    core::string srcValue;
    core::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    std::int32_t metroInputSource;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    VRSettings vrSettings;
    bool protectGraphicsMemory;
    bool useHDRDisplay;
    bool enableNativePlatformBackendsForNewInputSystem;
    bool disableOldInputManagerSupport;
    std::int32_t targetPixelDensity;
    std::int32_t resolutionScalingMode;

private:
    bool* SelectAutoRotationFlag(int orientation);
    void ResizeStackTraceTypes();
};

// The settings in manager slot 0; callers rely on them being loaded.
PlayerSettings& GetPlayerSettings();
