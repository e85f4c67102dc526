#include "Runtime/Player/QualitySettings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/VR/VRModuleInterface.h"

namespace
{
constexpr ClassID kQualitySettingsClassID = 47;
constexpr int kQualitySettingLayoutVersion = 2;
constexpr int kHighLevel = 3;
constexpr int kUltraLevel = 5;
constexpr float kMinimumLODBias = 0.01f;
// The level a version-4 file selected when it named none.
constexpr std::int32_t kOldDefaultStandaloneQuality = 3;

const char* const kBuiltinLevelNames[QualitySettings::kBuiltinLevelCount] = {
    "Very Low", "Low", "Medium", "High", "Very High", "Ultra",
};
// The named records in which data before version 4 kept the six levels, in level order.
const char* const kOldLevelRecordNames[QualitySettings::kBuiltinLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
};

template <class T>
T Clamp(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4: 3 rounds down, anything past 4 becomes 4.
std::int32_t ClampToOneTwoFour(std::int32_t value)
{
    if (value <= 0)
        return 1;
    if (value == 3)
        return 2;
    return std::min(value, 4);
}

// 0, 2, 4 or 8 samples.
std::int32_t ClampAntiAliasing(std::int32_t samples)
{
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToOneTwoFour(level.shadowCascades);
    level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
    level.shadowDistance = std::max(level.shadowDistance, 0.0f);
    level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
    level.blendWeights = ClampToOneTwoFour(level.blendWeights);
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
    // Written so that a NaN bias becomes the minimum too.
    if (!(level.lodBias > kMinimumLODBias))
        level.lodBias = kMinimumLODBias;
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}

void RegisterQualitySettingsFactoryEntry(void*)
{
    QualitySettings::RegisterFactory();
}

void RemoveQualitySettingsFactoryEntry(void*)
{
    AttachCoreClassFactory(kQualitySettingsClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_QualitySettingsFactoryEntry(&RegisterQualitySettingsFactoryEntry,
                                                                  &RemoveQualitySettingsFactoryEntry);
} // namespace

QualitySetting::QualitySetting()
    : name(kBuiltinLevelNames[0], kMemString), pixelLightCount(0), shadows(0), shadowResolution(0),
      shadowProjection(1), shadowCascades(1), shadowDistance(15.0f), shadowNearPlaneOffset(3.0f),
      shadowCascade2Split(1.0f / 3.0f), shadowCascade4Split(1.0f / 15.0f, 0.2f, 7.0f / 15.0f),
      shadowmaskMode(0), blendWeights(1), textureQuality(1), anisotropicTextures(0), antiAliasing(0),
      vSyncCount(0), softParticles(false), softVegetation(false), realtimeReflectionProbes(false),
      billboardsFaceCameraPosition(false), lodBias(0.3f), maximumLODLevel(0), particleRaycastBudget(4),
      asyncUploadTimeSlice(2), asyncUploadBufferSize(4), resolutionScalingFixedDPIFactor(1.0f)
{
}

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kQualitySettingLayoutVersion);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", 1);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // Levels of version 1 only said whether to wait for the vertical blank.
        if (transfer.IsVersionAtMost(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kLayoutVersion);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsVersionAtMost(4))
        {
            std::int32_t defaultStandaloneQuality = kOldDefaultStandaloneQuality;
            transfer.Transfer(defaultStandaloneQuality, "m_DefaultStandaloneQuality");
            m_CurrentQuality = defaultStandaloneQuality;
            if (m_QualitySettings.size() == kBuiltinLevelCount)
            {
                for (int i = 0; i < kBuiltinLevelCount; ++i)
                    m_QualitySettings[i].name = kBuiltinLevelNames[i];
            }
        }
        if (transfer.IsVersionAtMost(3))
            ReadNamedLevels(transfer, transfer.IsVersionAtMost(2) ? 2 : 3);
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

void QualitySettings::ReadNamedLevels(SafeReadTransfer& transfer, int storedVersion)
{
    QualitySetting levels[kBuiltinLevelCount];
    BuildDefaultLevels(levels);
    for (int i = 0; i < kBuiltinLevelCount; ++i)
    {
        transfer.Transfer(levels[i], kOldLevelRecordNames[i]);
        // Before version 3 every level projected its shadows the other way.
        if (storedVersion <= 2)
            levels[i].shadowProjection = 0;
    }
    SetLevels(levels, kBuiltinLevelCount, m_CurrentQuality);
}

QualitySettings::QualitySettings(MemLabelIdentifier label)
    : GlobalGameManager(label), m_QualitySettings(label), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

bool QualitySettings::RegisterFactory()
{
    return AttachCoreClassFactory(kQualitySettingsClassID, &ProduceClassObject<QualitySettings>,
                                  static_cast<std::int32_t>(sizeof(QualitySettings)));
}

void QualitySettings::BuildDefaultLevels(QualitySetting levels[kBuiltinLevelCount])
{
    for (int i = 0; i < kBuiltinLevelCount; ++i)
    {
        levels[i] = QualitySetting();
        levels[i].name = kBuiltinLevelNames[i];
    }
    QualitySetting& low = levels[1];
    low.shadowDistance = 20.0f;
    low.blendWeights = 2;
    low.textureQuality = 0;
    low.lodBias = 0.4f;
    low.particleRaycastBudget = 16;

    QualitySetting& medium = levels[2];
    medium.pixelLightCount = 1;
    medium.shadows = 1;
    medium.shadowDistance = 20.0f;
    medium.blendWeights = 2;
    medium.textureQuality = 0;
    medium.anisotropicTextures = 1;
    medium.vSyncCount = 1;
    medium.lodBias = 0.7f;
    medium.particleRaycastBudget = 64;

    QualitySetting& high = levels[3];
    high.pixelLightCount = 2;
    high.shadows = 2;
    high.shadowResolution = 1;
    high.shadowCascades = 2;
    high.shadowDistance = 40.0f;
    high.shadowmaskMode = 1;
    high.blendWeights = 2;
    high.textureQuality = 0;
    high.anisotropicTextures = 1;
    high.vSyncCount = 1;
    high.softVegetation = true;
    high.realtimeReflectionProbes = true;
    high.billboardsFaceCameraPosition = true;
    high.lodBias = 1.0f;
    high.particleRaycastBudget = 256;

    QualitySetting& veryHigh = levels[4];
    veryHigh.pixelLightCount = 3;
    veryHigh.shadows = 2;
    veryHigh.shadowResolution = 2;
    veryHigh.shadowCascades = 2;
    veryHigh.shadowDistance = 70.0f;
    veryHigh.shadowmaskMode = 1;
    veryHigh.blendWeights = 4;
    veryHigh.textureQuality = 0;
    veryHigh.anisotropicTextures = 2;
    veryHigh.antiAliasing = 2;
    veryHigh.vSyncCount = 1;
    veryHigh.softParticles = true;
    veryHigh.softVegetation = true;
    veryHigh.realtimeReflectionProbes = true;
    veryHigh.billboardsFaceCameraPosition = true;
    veryHigh.lodBias = 1.5f;
    veryHigh.particleRaycastBudget = 1024;

    QualitySetting& ultra = levels[5];
    ultra.pixelLightCount = 4;
    ultra.shadows = 2;
    ultra.shadowResolution = 2;
    ultra.shadowCascades = 4;
    ultra.shadowDistance = 150.0f;
    ultra.shadowmaskMode = 1;
    ultra.blendWeights = 4;
    ultra.textureQuality = 0;
    ultra.anisotropicTextures = 2;
    ultra.antiAliasing = 2;
    ultra.vSyncCount = 1;
    ultra.softParticles = true;
    ultra.softVegetation = true;
    ultra.realtimeReflectionProbes = true;
    ultra.billboardsFaceCameraPosition = true;
    ultra.lodBias = 2.0f;
    ultra.particleRaycastBudget = 4096;
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    QualitySetting levels[kBuiltinLevelCount];
    BuildDefaultLevels(levels);
    SetLevels(levels, kBuiltinLevelCount, kUltraLevel);
}

void QualitySettings::SetLevels(const QualitySetting* levels, int count, int currentIndex)
{
    m_QualitySettings.clear();
    for (int i = 0; i < count; ++i)
        m_QualitySettings.push_back(levels[i]);
    m_CurrentQuality = currentIndex;
}

void QualitySettings::CheckConsistency()
{
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kBuiltinLevelCount];
        BuildDefaultLevels(levels);
        m_QualitySettings.push_back(levels[kHighLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    m_CurrentQuality = ClampLevelIndex(m_CurrentQuality);
}

int QualitySettings::ClampLevelIndex(int level) const
{
    if (level < 0 || m_QualitySettings.empty())
        return 0;
    return std::min(level, GetLevelCount() - 1);
}

void QualitySettings::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    // The loader wakes objects without their consistency pass; stored levels are clamped here so
    // that no reader meets an empty list or a value out of its range. The pass is idempotent.
    CheckConsistency();
    const int preferred = PlayerPrefs::GetInt(core::string(kQualityLevelPrefKey), m_CurrentQuality);
    m_CurrentQuality = ClampLevelIndex(preferred);
    ApplySettings(-1, false);
}

dynamic_array<core::string> QualitySettings::GetLevelNames() const
{
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampLevelIndex(level);
    PlayerPrefs::SetInt(core::string(kQualityLevelPrefKey), m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

bool QualitySettings::SetQualityLevelByName(const core::string& name, bool applyExpensiveChanges)
{
    for (int i = 0; i < GetLevelCount(); ++i)
    {
        if (m_QualitySettings[i].name == name)
        {
            SetQualityLevel(i, applyExpensiveChanges);
            return true;
        }
    }
    return false;
}

void QualitySettings::ApplySettings(int previousLevel, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& active = GetCurrent();
    Texture::SetAnisotropicFilteringMode(active.anisotropicTextures);
    Texture::SetMasterTextureLimit(active.textureQuality, true);
    // The texture layer's own setters (the members of the same names only change the level).
    ::SetAsyncUploadBufferSize(active.asyncUploadBufferSize);
    ::SetAsyncUploadTimeSlice(active.asyncUploadTimeSlice);

    std::int32_t maximumLODLevel = active.maximumLODLevel;
    if (IsWorldPlaying())
        maximumLODLevel = std::max(maximumLODLevel, m_StrippedMaximumLODLevel);
    if (LODGroupManager* lodGroups = GetLODGroupManager())
    {
        lodGroups->SetLODBias(active.lodBias);
        lodGroups->SetMaximumLODLevel(maximumLODLevel);
    }

    if (!applyExpensiveChanges)
        return;
    // A previous index outside the list cannot be compared: the back buffer is made again.
    const bool previousKnown = previousLevel >= 0 && previousLevel < GetLevelCount();
    if (!previousKnown || m_QualitySettings[previousLevel].antiAliasing != active.antiAliasing ||
        m_QualitySettings[previousLevel].vSyncCount != active.vSyncCount)
        ApplyExpensiveChanges();
}

void QualitySettings::ApplyExpensiveChanges()
{
    if (VRModuleInterface* vr = GetVRModuleInterface())
        vr->InvalidateEyeTextures();
}

void QualitySettings::SetPixelLightCount(int count)
{
    Current().pixelLightCount = count;
}

void QualitySettings::SetShadows(int shadows)
{
    Current().shadows = Clamp(shadows, 0, 2);
}

void QualitySettings::SetShadowResolution(int resolution)
{
    Current().shadowResolution = Clamp(resolution, 0, 3);
}

void QualitySettings::SetShadowProjection(int projection)
{
    Current().shadowProjection = Clamp(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    Current().shadowCascades = ClampToOneTwoFour(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = std::max(0.0f, distance);
}

void QualitySettings::SetShadowNearPlaneOffset(float offset)
{
    Current().shadowNearPlaneOffset = std::max(0.0f, offset);
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    Current().shadowCascade2Split = Clamp(split, 0.0f, 1.0f);
}

void QualitySettings::SetShadowCascade4Split(Vector3f& split)
{
    split = Vector3f(Clamp(split.x, 0.0f, 1.0f), Clamp(split.y, 0.0f, 1.0f), Clamp(split.z, 0.0f, 1.0f));
    Current().shadowCascade4Split = split;
}

void QualitySettings::SetShadowmaskMode(int mode)
{
    Current().shadowmaskMode = Clamp(mode, 0, 1);
}

void QualitySettings::SetSoftParticles(bool enabled)
{
    Current().softParticles = enabled;
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    Current().softVegetation = enabled;
}

void QualitySettings::SetRealtimeReflectionProbes(bool enabled)
{
    Current().realtimeReflectionProbes = enabled;
}

void QualitySettings::SetBillboardsFaceCameraPosition(bool enabled)
{
    Current().billboardsFaceCameraPosition = enabled;
}

void QualitySettings::SetAsyncUploadTimeSlice(int milliseconds)
{
    Current().asyncUploadTimeSlice = Clamp(milliseconds, 1, 33);
}

void QualitySettings::SetAsyncUploadBufferSize(int megabytes)
{
    Current().asyncUploadBufferSize = Clamp(megabytes, 2, 512);
}

void QualitySettings::SetResolutionScalingFixedDPIFactor(float factor)
{
    Current().resolutionScalingFixedDPIFactor = Clamp(factor, 0.1f, 10.0f);
}

void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
}

void QualitySettings::SetVSyncCount(int count)
{
    if (Current().vSyncCount == count)
        return;
    Current().vSyncCount = count;
    CheckConsistency();
    ApplyExpensiveChanges();
}

void QualitySettings::SetAnisotropicTextures(int mode)
{
    if (Current().anisotropicTextures == mode)
        return;
    Current().anisotropicTextures = mode;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetMasterTextureLimit(int limit)
{
    if (Current().textureQuality == limit)
        return;
    Current().textureQuality = limit;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetMaximumLODLevel(int level)
{
    if (Current().maximumLODLevel == level)
        return;
    Current().maximumLODLevel = level;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetParticleRaycastBudget(int budget)
{
    if (Current().particleRaycastBudget == budget)
        return;
    Current().particleRaycastBudget = budget;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetBlendWeights(int weights)
{
    if (Current().blendWeights == weights)
        return;
    Current().blendWeights = weights;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetLODBias(float bias)
{
    // A NaN never equals anything, so it always counts as a change.
    if (Current().lodBias == bias)
        return;
    Current().lodBias = bias;
    CheckConsistency();
    ApplySettings(-1, false);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings& GetQualitySettings()
{
    return *static_cast<QualitySettings*>(GetManagerFromContext(kQualitySettingsIndex));
}

QualitySettings* GetQualitySettingsPtr()
{
    return GetManagerOfTypeFromContext<QualitySettings>(kQualitySettingsIndex);
}

float GetActiveShadowDistance()
{
    return GetQualitySettings().GetCurrent().shadowDistance;
}
