#pragma once
// CustomRenderTexture (ClassID 86): a render texture whose contents are drawn by materials rather
// than cameras. It is optionally initialised (cleared to a colour, or drawn with an initialisation
// material) and then updated by drawing its update zones with the update material, once, every
// frame or on request; the CustomRenderTextureManager decides when and issues the draws.
//
// The zones become three shader arrays (centres, sizes with rotation, primitive ids) and batches of
// at most kMaxZonesPerBatch zones, one draw each (CustomRenderTextureZones.cpp). A double-buffered
// texture draws into a second render texture and samples itself as the previous state; the
// dependency sets record which custom render textures a texture reads through its materials, so
// that the manager updates the read ones first (CustomRenderTextureBuffers.cpp). Main thread only.

#include <cstdint>
#include <set>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Material;

enum CustomRenderTextureUpdateMode : std::int32_t
{
    kCustomRenderTextureOnce = 0,
    kCustomRenderTextureEveryFrame = 1,
    kCustomRenderTextureOnRequest = 2,
};

enum CustomRenderTextureInitSource : std::int32_t
{
    kCustomRenderTextureFromColorAndTexture = 0,
    kCustomRenderTextureFromMaterial = 1,
};

enum CustomRenderTextureUpdateZoneSpace : std::int32_t
{
    kCustomRenderTextureNormalizedSpace = 0,
    kCustomRenderTexturePixelSpace = 1,
};

// One update zone; the script struct CustomRenderTextureUpdateZone has the same 36-byte layout.
struct UpdateZoneInfo
{
    Vector3f updateZoneCenter = Vector3f(0.5f, 0.5f, 0.5f);
    Vector3f updateZoneSize = Vector3f(1.0f, 1.0f, 1.0f);
    float rotation = 0.0f;
    std::int32_t passIndex = -1; // -1: the texture's shader pass
    bool needSwap = false;       // the second buffer is copied into the texture before the zone
};
static_assert(sizeof(UpdateZoneInfo) == 36, "zones are nine 4-byte slots, as the script struct");

// A run of zones drawn with one call.
struct ZoneBatch
{
    std::int32_t pass;  // -1: the texture's shader pass when drawn
    std::int32_t count; // 1 to kMaxZonesPerBatch
    bool needSwap;
};

class CustomRenderTexture : public RenderTexture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(CustomRenderTexture, RenderTexture, 86)

    // The element count of the zone array properties of update materials, and the zones of a batch.
    static constexpr int kMaxZonesPerBatch = 16;
    // The hide flags of the second buffer.
    static constexpr int kSecondBufferHideFlags = 61;

    explicit CustomRenderTexture(MemLabelIdentifier label);
    ~CustomRenderTexture() override;

    // Leaves the manager, then the render texture's clean-up, then releases the second buffer.
    void CleanupBeforeDelete() override;
    // No depth buffer, the render texture's awake, the texture-id map, then the manager.
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Settings. Each setter does nothing when the value is unchanged; the side effects are those
    // of the script properties (rescheduling, a forced dependency refresh, dirty zones).
    InstanceID GetMaterialID() const { return m_Material; }
    void SetMaterial(InstanceID material);
    InstanceID GetInitMaterialID() const { return m_InitMaterial; }
    // A valid material clears the initialisation texture and sets the colour back to white.
    void SetInitMaterial(InstanceID material);
    InstanceID GetInitTextureID() const { return m_InitTexture; }
    void SetInitTexture(InstanceID texture);
    int GetInitSource() const { return m_InitSource; }
    void SetInitSource(int source);
    const ColorRGBAf& GetInitColor() const { return m_InitColor; }
    void SetInitColor(const ColorRGBAf& color);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    int GetInitializationMode() const { return m_InitializationMode; }
    void SetInitializationMode(int mode);
    int GetUpdateZoneSpace() const { return m_UpdateZoneSpace; }
    int GetCurrentUpdateZoneSpace() const { return m_CurrentUpdateZoneSpace; }
    // Stores the space and converts the stored zones into it.
    void SetUpdateZoneSpace(int space);
    std::uint32_t GetShaderPass() const { return m_ShaderPass; }
    // A pass the update material lacks is refused with a warning and pass 0 is stored.
    void SetShaderPass(std::uint32_t pass);
    std::uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    void SetCubemapFaceMask(std::uint32_t mask);
    bool GetDoubleBuffered() const { return m_DoubleBuffered; }
    // The second buffer follows at the next Tick.
    void SetDoubleBuffered(bool doubleBuffered) { m_DoubleBuffered = doubleBuffered; }
    bool GetWrapUpdateZones() const { return m_WrapUpdateZones; }
    void SetWrapUpdateZones(bool wrap);
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    // Negative periods become 0.
    void SetUpdatePeriod(float seconds);
    float GetElapsedTime() const { return m_ElapsedTime; }
    void SetElapsedTime(float seconds) { m_ElapsedTime = seconds; }

    // The update material and the initialisation material when they resolve; null otherwise.
    Material* GetMaterial() const;
    Material* GetInitMaterial() const;
    // Initialisation draws m_InitMaterial: the source is FromMaterial and the material resolves.
    bool IsInitializedFromMaterial() const;

    // The configured zones.
    const dynamic_array<UpdateZoneInfo>& GetUpdateZones() const { return m_UpdateZones; }
    void SetUpdateZones(const UpdateZoneInfo* zones, int count);
    void ClearUpdateZones();

    // The per-frame preparation, called by the manager: elapsed time, surfaces, zone arrays, the
    // second buffer, and a dependency refresh (with one queued update) when a material changed.
    void Tick(float deltaTime);

    // Zone arrays and batches (CustomRenderTextureZones.cpp). The arrays hold every zone in
    // drawing order; batch k covers the entries after those of batches 0 to k-1.
    void RebuildZoneArrays();
    void ConvertZonesToSpace();
    bool AreZonesDirty() const { return m_ZonesDirty; }
    const dynamic_array<Vector4f>& GetZoneCenters() const { return m_ZoneCenters; }
    const dynamic_array<Vector4f>& GetZoneSizesAndRotations() const { return m_ZoneSizesAndRotations; }
    const dynamic_array<std::int32_t>& GetZonePrimitiveIDs() const { return m_ZonePrimitiveIDs; }
    const dynamic_array<ZoneBatch>& GetZoneBatches() const { return m_ZoneBatches; }

    // Double buffering and dependencies (CustomRenderTextureBuffers.cpp).
    // The target of every initialisation and update draw: the second buffer when double buffered.
    RenderTexture* GetRenderTarget();
    // The second buffer while it exists (an object of its own, which the engine's unloading may
    // destroy first: it is held by instance ID).
    RenderTexture* GetSecondBuffer() const;
    void CopyDoubleBufferToTexture();
    void SyncDoubleBuffer();
    bool HaveMaterialsChanged() const;
    void RefreshDependencies();
    void ClearDependencies();
    void ClearDependents();
    // Every custom render texture reached by following dependencies, never the texture itself;
    // cycles end because visited ids are skipped.
    std::set<InstanceID> GetDependencyClosure() const;
    const std::set<InstanceID>& GetDependencies() const { return m_Dependencies; }
    const std::set<InstanceID>& GetDependents() const { return m_Dependents; }
    // Zero forces a dependency refresh at the next Tick while the material resolves.
    void ResetMaterialHashes() { m_MaterialHash = m_InitMaterialHash = 0; }

    // Attaches the factory to the record of ClassID 86.
    static bool RegisterFactory();

private:
    void AppendZoneToArrays(const Vector4f& center, const Vector4f& sizeAndRotation, std::int32_t primitiveID,
                            std::int32_t pass, bool needSwap);
    void AppendWrappedZones(const UpdateZoneInfo& zone, std::int32_t primitiveID);
    void CreateDoubleBuffer();
    void DropSecondBuffer();
    void AddDependenciesFromMaterial(Material* material);
    void LinkTo(CustomRenderTexture* read);
    void RefreshScheduling();

    InstanceID m_Material = 0;
    std::uint32_t m_ShaderPass = 0;
    std::uint32_t m_MaterialHash = 0;
    std::int32_t m_InitSource = kCustomRenderTextureFromColorAndTexture;
    InstanceID m_InitMaterial = 0;
    std::uint32_t m_InitMaterialHash = 0;
    std::int32_t m_InitializationMode = kCustomRenderTextureOnRequest;
    ColorRGBAf m_InitColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    InstanceID m_InitTexture = 0;
    std::int32_t m_UpdateMode = kCustomRenderTextureOnce;
    float m_UpdatePeriod = 0.0f;
    float m_ElapsedTime = 0.0f;
    std::int32_t m_UpdateZoneSpace = kCustomRenderTextureNormalizedSpace;
    std::int32_t m_CurrentUpdateZoneSpace = kCustomRenderTextureNormalizedSpace;
    dynamic_array<ZoneBatch> m_ZoneBatches;
    dynamic_array<UpdateZoneInfo> m_UpdateZones;
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<std::int32_t> m_ZonePrimitiveIDs;
    bool m_ZonesDirty = true;
    std::uint32_t m_CubemapFaceMask = 0xFFFFFFFFu;
    bool m_DoubleBuffered = false;
    InstanceID m_SecondBuffer = 0;
    bool m_WrapUpdateZones = false;
    std::set<InstanceID> m_Dependencies;
    std::set<InstanceID> m_Dependents;
};
