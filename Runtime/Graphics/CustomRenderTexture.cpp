// CustomRenderTexture: settings with their side effects, the object lifecycle and the stored form.
// The zones are in CustomRenderTextureZones.cpp, double buffering and dependencies in
// CustomRenderTextureBuffers.cpp, the scheduling and the draws in CustomRenderTextureManager.cpp.

#include "Runtime/Graphics/CustomRenderTexture.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kCustomRenderTextureClassID = 86;
// "ColorRGBA" and "Vector3f" nodes of the stored form carry this meta flag.
constexpr TransferMetaFlags kMetaFlagValueNode = 0x200000;

void RegisterCustomRenderTextureFactoryEntry(void*)
{
    CustomRenderTexture::RegisterFactory();
}

void RemoveCustomRenderTextureFactoryEntry(void*)
{
    AttachCoreClassFactory(kCustomRenderTextureClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_CustomRenderTextureFactoryEntry(&RegisterCustomRenderTextureFactoryEntry,
                                                                      &RemoveCustomRenderTextureFactoryEntry);

// Stored references occupy {m_FileID, m_PathID}; the reference visitors convert instance ids.
template <class TransferFunction, class T>
void TransferReference(TransferFunction& transfer, InstanceID& id, const char* name)
{
    PPtr<T> reference(id);
    transfer.Transfer(reference, name);
    if constexpr (TransferFunction::IsReading() || std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        id = reference.GetInstanceID();
}
} // namespace

template <>
struct SerializeTraits<UpdateZoneInfo>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "UpdateZoneInfo"; }
    template <class TransferFunction>
    static void Transfer(UpdateZoneInfo& zone, TransferFunction& transfer)
    {
        transfer.Transfer(zone.updateZoneCenter, "updateZoneCenter", kMetaFlagValueNode);
        transfer.Transfer(zone.updateZoneSize, "updateZoneSize", kMetaFlagValueNode);
        transfer.Transfer(zone.rotation, "rotation");
        transfer.Transfer(zone.passIndex, "passIndex");
        transfer.Transfer(zone.needSwap, "needSwap");
        transfer.Align();
    }
};

// A stored zone takes 33 bytes before its alignment: counts beyond what the bytes left can hold
// are refused before the array is sized.
template <>
constexpr std::uint64_t MinimalSerializedSize<UpdateZoneInfo>()
{
    return 33;
}

CustomRenderTexture::CustomRenderTexture(MemLabelIdentifier label) : RenderTexture(label) {}

CustomRenderTexture::~CustomRenderTexture() = default;

void CustomRenderTexture::CleanupBeforeDelete()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Unregister(*this);
    RenderTexture::CleanupBeforeDelete();
    DropSecondBuffer();
}

void CustomRenderTexture::AwakeFromLoad(int awakeMode)
{
    // A custom render texture never has a depth buffer.
    SetDepthFormat(kRTDepthNone);
    RenderTexture::AwakeFromLoad(awakeMode);
    Texture::RegisterTextureID(GetTextureID(), this);
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Register(*this);
}

void CustomRenderTexture::CheckConsistency()
{
    RenderTexture::CheckConsistency();
    RefreshScheduling();
    m_UpdatePeriod = std::max(m_UpdatePeriod, 0.0f);
    m_ZonesDirty = true;
    if (m_CurrentUpdateZoneSpace != m_UpdateZoneSpace)
    {
        ConvertZonesToSpace();
        m_CurrentUpdateZoneSpace = m_UpdateZoneSpace;
    }
}

void CustomRenderTexture::RefreshScheduling()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->RefreshScheduling(*this);
}

Material* CustomRenderTexture::GetMaterial() const
{
    return PPtr<Material>(m_Material).GetIfOfType();
}

Material* CustomRenderTexture::GetInitMaterial() const
{
    return PPtr<Material>(m_InitMaterial).GetIfOfType();
}

bool CustomRenderTexture::IsInitializedFromMaterial() const
{
    return m_InitSource == kCustomRenderTextureFromMaterial && GetInitMaterial() != nullptr;
}

void CustomRenderTexture::SetMaterial(InstanceID material)
{
    if (material == m_Material)
        return;
    m_Material = material;
    // The zone arrays of a material set after the awake get their full size here, as at
    // registration: a smaller first batch would otherwise fix a smaller array.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->PrepareMaterial(*this);
    RefreshScheduling();
}

void CustomRenderTexture::SetInitMaterial(InstanceID material)
{
    if (material == m_InitMaterial)
        return;
    m_InitMaterial = material;
    if (material != 0 && GetInitMaterial() != nullptr)
    {
        if (m_InitTexture != 0)
        {
            m_InitTexture = 0;
            m_MaterialHash = 0;
        }
        const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
        if (!(m_InitColor == white))
        {
            m_InitColor = white;
            RefreshScheduling();
        }
    }
    RefreshScheduling();
}

void CustomRenderTexture::SetInitTexture(InstanceID texture)
{
    if (texture == m_InitTexture)
        return;
    m_InitTexture = texture;
    m_MaterialHash = 0;
}

void CustomRenderTexture::SetInitSource(int source)
{
    if (source == m_InitSource)
        return;
    m_InitSource = source;
    m_MaterialHash = 0;
}

void CustomRenderTexture::SetInitColor(const ColorRGBAf& color)
{
    if (color == m_InitColor)
        return;
    m_InitColor = color;
    RefreshScheduling();
}

void CustomRenderTexture::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    RefreshScheduling();
}

void CustomRenderTexture::SetInitializationMode(int mode)
{
    if (mode == m_InitializationMode)
        return;
    m_InitializationMode = mode;
    RefreshScheduling();
}

void CustomRenderTexture::SetUpdateZoneSpace(int space)
{
    if (space == m_UpdateZoneSpace)
        return;
    m_UpdateZoneSpace = space;
    m_CurrentUpdateZoneSpace = space;
    ConvertZonesToSpace();
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetShaderPass(std::uint32_t pass)
{
    if (pass == m_ShaderPass)
        return;
    Material* material = GetMaterial();
    if (material != nullptr && pass >= static_cast<std::uint32_t>(std::max(material->GetPassCount(), 0)))
    {
        WarningString(FormatString("Trying to set a non existing pass %d on material %s for Custom Texture %s. "
                                   "Setting pass to 0 instead.",
                                   static_cast<int>(pass), material->GetName(), GetName())
                          .c_str());
        m_ShaderPass = 0;
    }
    else
        m_ShaderPass = pass;
    // Batches merge default-pass zones by the pass at rebuild time: rebuild them for the new one.
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetCubemapFaceMask(std::uint32_t mask)
{
    if (mask == m_CubemapFaceMask)
        return;
    m_CubemapFaceMask = mask;
    RefreshScheduling();
}

void CustomRenderTexture::SetWrapUpdateZones(bool wrap)
{
    if (wrap == m_WrapUpdateZones)
        return;
    m_WrapUpdateZones = wrap;
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetUpdatePeriod(float seconds)
{
    // Not-a-number compares false with everything: it is stored as 0 too.
    m_UpdatePeriod = seconds > 0.0f ? seconds : 0.0f;
}

void CustomRenderTexture::SetUpdateZones(const UpdateZoneInfo* zones, int count)
{
    m_ZonesDirty = true;
    count = std::max(count, 0);
    if (m_UpdateZones.capacity() < static_cast<size_t>(count))
        m_UpdateZones.reserve(static_cast<size_t>(count));
    m_UpdateZones.resize(static_cast<size_t>(count));
    std::copy(zones, zones + count, m_UpdateZones.begin());
}

void CustomRenderTexture::ClearUpdateZones()
{
    m_UpdateZones.clear();
    m_UpdateZones.shrink_to_fit();
    m_ZonesDirty = true;
}

void CustomRenderTexture::Tick(float deltaTime)
{
    m_ElapsedTime += deltaTime;
    EnsureCreated(this);
    RebuildZoneArrays();
    SyncDoubleBuffer();
    if (HaveMaterialsChanged())
    {
        RefreshDependencies();
        if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
            manager->QueueUpdate(*this, 1);
    }
}

template <class TransferFunction>
void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferReference<TransferFunction, Material>(transfer, m_Material, "m_Material");
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        TransferReference<TransferFunction, Material>(transfer, m_InitMaterial, "m_InitMaterial");
        TransferReference<TransferFunction, Texture>(transfer, m_InitTexture, "m_InitTexture");
        return;
    }
    else
    {
        transfer.Transfer(m_InitSource, "m_InitSource");
        TransferReference<TransferFunction, Material>(transfer, m_InitMaterial, "m_InitMaterial");
        transfer.Transfer(m_InitColor, "m_InitColor", kMetaFlagValueNode);
        TransferReference<TransferFunction, Texture>(transfer, m_InitTexture, "m_InitTexture");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_InitializationMode, "m_InitializationMode");
        transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
        transfer.Transfer(m_CurrentUpdateZoneSpace, "m_CurrentUpdateZoneSpace");
        transfer.Transfer(m_UpdateZones, "m_UpdateZones");
        transfer.Align();
        transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
        transfer.Align();
        transfer.Transfer(m_ShaderPass, "m_ShaderPass");
        transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
        transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
        transfer.Align();
        transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            m_ZonesDirty = true;
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(CustomRenderTexture)

bool CustomRenderTexture::RegisterFactory()
{
    return AttachCoreClassFactory(kCustomRenderTextureClassID, &ProduceClassObject<CustomRenderTexture>,
                                  static_cast<std::int32_t>(sizeof(CustomRenderTexture)));
}
