#pragma once
// QualitySettings: the global manager of manager slot 11 holding the game's graphics quality
// levels, an ordered list of named QualitySetting records, and the index of the active one.
// Renderers, shadows, skinning, particles, the screen and the player loop read the active level's
// fields when they need them (GetQualitySettings().GetCurrent()); a few settings live in other
// subsystems and are pushed there whenever the level is applied (texture anisotropy and master
// texture limit, the LOD group manager's bias and maximum level, and, when antialiasing or vertical
// sync changed, a new back buffer for the screen and a VR device).
//
// Waking after a load clamps every level into its ranges (CheckConsistency) and then picks the
// start-up level from the player preference "MoxelGraphicsQuality", falling back to the stored
// index (AwakeFromLoad). Every selection by index or name writes the preference. Older stored layouts
// are upgraded by the safe reader. Main thread only; no lock.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One quality level. Constructed, it holds the built-in level "Very Low".
struct QualitySetting
{
    MOXEL_DECLARE_SERIALIZE(QualitySetting)

    QualitySetting();

    core::string name;
    std::int32_t pixelLightCount;
    std::int32_t shadows;
    std::int32_t shadowResolution;
    std::int32_t shadowProjection;
    std::int32_t shadowCascades;
    float shadowDistance;
    float shadowNearPlaneOffset;
    float shadowCascade2Split;
    Vector3f shadowCascade4Split;
    std::int32_t shadowmaskMode;
    std::int32_t blendWeights;
    std::int32_t textureQuality;
    std::int32_t anisotropicTextures;
    std::int32_t antiAliasing;
    std::int32_t vSyncCount;
    bool softParticles;
    bool softVegetation;
    bool realtimeReflectionProbes;
    bool billboardsFaceCameraPosition;
    float lodBias;
    std::int32_t maximumLODLevel;
    std::int32_t particleRaycastBudget;
    std::int32_t asyncUploadTimeSlice;
    std::int32_t asyncUploadBufferSize;
    float resolutionScalingFixedDPIFactor;
};

class QualitySettings : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)

    static constexpr int kLayoutVersion = 5;
    static constexpr int kBuiltinLevelCount = 6;
    // The player preference holding the index of the active level.
    static constexpr const char* kQualityLevelPrefKey = "MoxelGraphicsQuality";

    explicit QualitySettings(MemLabelIdentifier label);
    ~QualitySettings() override = default;

    // Attaches the factory to the core record of ClassID 47 (a run-time initialisation entry of
    // this file does so at start-up).
    static bool RegisterFactory();

    // The six built-in levels, "Very Low" to "Ultra", the last one active.
    void Reset() override;
    // Clamps every level's fields into their ranges and the active index into the list; an empty
    // list gets one level, a copy of the built-in "High".
    void CheckConsistency() override;
    // Runs the consistency pass (loading wakes objects without it), then picks the active level
    // from the preference (the stored index without one), clamped, and applies it without
    // expensive changes. The preference is not written.
    void AwakeFromLoad(int awakeMode) override;

    // The six built-in levels in order.
    static void BuildDefaultLevels(QualitySetting levels[kBuiltinLevelCount]);

    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int index) const { return m_QualitySettings[index]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    // The active level; the list is never empty once loaded or reset.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[ClampLevelIndex(m_CurrentQuality)]; }
    std::int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(std::int32_t level) { m_StrippedMaximumLODLevel = level; }
    // Every level's name, in order.
    dynamic_array<core::string> GetLevelNames() const;
    // Replaces the levels (as a build would store them); the consistency pass is the caller's.
    void SetLevels(const QualitySetting* levels, int count, int currentIndex);

    // Selects the level clamped into the list, writes it to the preference whether or not it
    // changed, and applies it; expensive changes (a new back buffer) only when asked and needed.
    void SetQualityLevel(int level, bool applyExpensiveChanges);
    // The same for the first level whose name equals name byte for byte; false, changing nothing,
    // when none does.
    bool SetQualityLevelByName(const core::string& name, bool applyExpensiveChanges);
    // Pushes the active level out: texture anisotropy and master limit, the LOD group manager's
    // bias and maximum level (never below the stripped maximum while the world plays), and, when
    // applyExpensiveChanges and antialiasing or vertical sync differ from previousLevel's, the
    // expensive changes.
    void ApplySettings(int previousLevel, bool applyExpensiveChanges);
    // A resolution request for the screen's current (or pending) mode, so the next screen update
    // re-creates the back buffer, and a VR device's eye textures invalidated.
    void ApplyExpensiveChanges();

    // Setters of the active level's fields, each clamping as scripts expect.
    void SetPixelLightCount(int count);
    void SetShadows(int shadows);
    void SetShadowResolution(int resolution);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    // Clamps split in place, then stores it.
    void SetShadowCascade4Split(Vector3f& split);
    void SetShadowmaskMode(int mode);
    void SetSoftParticles(bool enabled);
    void SetSoftVegetation(bool enabled);
    void SetRealtimeReflectionProbes(bool enabled);
    void SetBillboardsFaceCameraPosition(bool enabled);
    void SetAsyncUploadTimeSlice(int milliseconds);
    void SetAsyncUploadBufferSize(int megabytes);
    void SetResolutionScalingFixedDPIFactor(float factor);
    // These store the raw value when it differs, then clamp every level (CheckConsistency).
    void SetAntiAliasing(int samples);
    // ... and then apply the expensive changes.
    void SetVSyncCount(int count);
    // ... and then apply the level without expensive changes.
    void SetAnisotropicTextures(int mode);
    void SetMasterTextureLimit(int limit);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetLODBias(float bias);

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    QualitySetting& Current() { return m_QualitySettings[ClampLevelIndex(m_CurrentQuality)]; }
    int ClampLevelIndex(int level) const;
    // The upgrade of data stored before the levels were one list.
    void ReadNamedLevels(SafeReadTransfer& transfer, int storedVersion);

    dynamic_array<QualitySetting> m_QualitySettings;
    std::int32_t m_StrippedMaximumLODLevel;
    std::int32_t m_CurrentQuality;
};

// The manager in slot 11; callers expect it loaded.
QualitySettings& GetQualitySettings();
// The manager in slot 11, or null while it does not exist.
QualitySettings* GetQualitySettingsPtr();
// The active level's shadow distance.
float GetActiveShadowDistance();
