// The renderer's stored fields after the component's. The packed settings bytes travel as one byte
// each and go back into their bits masked to their width; the material slots are a "vector" of
// "PPtr<Material>" aligned after the array.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr TransferMetaFlags kEnabledMetaFlags = 0x1;
constexpr TransferMetaFlags kReceiveShadowsMetaFlags = 0x100;
constexpr TransferMetaFlags kLightmapMetaFlags = 0x800001;
constexpr TransferMetaFlags kLightmapScaleOffsetMetaFlags = 0x800001 | 0x200000;
constexpr TransferMetaFlags kStaticBatchMetaFlags = 0x1;
constexpr TransferMetaFlags kSortingLayerIDMetaFlags = 0x800001;
constexpr TransferMetaFlags kSortingMetaFlags = 0x1;

// The material slots as a "vector" whose array is followed by alignment.
struct StoredMaterialSlots
{
    MOXEL_DECLARE_SERIALIZE(vector)
    dynamic_array<MaterialReference>& slots;
};

template <class TransferFunction>
void StoredMaterialSlots::Transfer(TransferFunction& transfer)
{
    transfer.TransferArray(slots);
    transfer.Align();
}

// Transfers bits (mask at shift) of byte as one stored byte; readers put back only those bits.
template <class TransferFunction>
void TransferBits(TransferFunction& transfer, std::uint8_t& byte, int shift, std::uint8_t mask,
                  const char* name, TransferMetaFlags metaFlags)
{
    std::uint8_t value = static_cast<std::uint8_t>((byte >> shift) & mask);
    transfer.Transfer(value, name, metaFlags);
    if (TransferFunction::IsReading())
        byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
}
} // namespace

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Stored as "bool"; any non-zero byte read means enabled.
    transfer.TransferWithTypeString(m_Enabled, "m_Enabled", "bool", kEnabledMetaFlags);
    if (TransferFunction::IsReading())
        m_Enabled = m_Enabled != 0 ? 1 : 0;
    TransferBits(transfer, m_TypeByte, 6, 3, "m_CastShadows", kNoMetaFlags);
    TransferBits(transfer, m_FlagsByte, 0, 1, "m_ReceiveShadows", kReceiveShadowsMetaFlags);
    TransferBits(transfer, m_FlagsByte, 2, 3, "m_MotionVectors", kNoMetaFlags);
    TransferBits(transfer, m_ProbeByte, 0, 3, "m_LightProbeUsage", kNoMetaFlags);
    TransferBits(transfer, m_FlagsByte, 6, 3, "m_ReflectionProbeUsage", kNoMetaFlags);
    transfer.Align();

    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapScaleOffsetMetaFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic",
                      kLightmapScaleOffsetMetaFlags);

    StoredMaterialSlots materials{m_Materials};
    transfer.Transfer(materials, "m_Materials");
    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo", kStaticBatchMetaFlags);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kStaticBatchMetaFlags);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();

    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingLayerIDMetaFlags);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kSortingMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
