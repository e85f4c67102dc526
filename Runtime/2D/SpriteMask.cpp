#include "Runtime/2D/SpriteMask.h"

#include <algorithm>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

TypeInfo SpriteMask::s_TypeInfo;

SpriteMask::SpriteMask(MemLabelIdentifier label) : Renderer(kRendererTypeSpriteMask, label) {}

void SpriteMask::Reset()
{
    Super::Reset();
    m_Sprite = PPtr<Sprite>();
    m_CachedSprite = nullptr;
    m_MaskAlphaCutoff = kDefaultAlphaCutoff;
}

void SpriteMask::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaskAlphaCutoff = std::clamp(m_MaskAlphaCutoff, 0.0f, 1.0f);
    m_BackSortingLayer = std::min(m_FrontSortingLayer, m_BackSortingLayer);
    if (m_BackSortingLayer == m_FrontSortingLayer)
        m_BackSortingOrder = std::min(m_FrontSortingOrder, m_BackSortingOrder);
}

void SpriteMask::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_CachedSprite = m_Sprite.GetIfOfType();
    RefreshSortingData();
    WatchTransform();
}

void SpriteMask::SetSprite(Sprite* sprite)
{
    m_Sprite = PPtr<Sprite>(sprite);
    m_CachedSprite = sprite;
}

void SpriteMask::SetCustomRangeActive(bool active)
{
    m_IsCustomRangeActive = active;
    RefreshSortingData();
}

void SpriteMask::SetFrontRange(std::int16_t layer, std::int16_t order)
{
    m_FrontSortingLayer = layer;
    m_FrontSortingOrder = order;
    RefreshSortingData();
}

void SpriteMask::SetBackRange(std::int16_t layer, std::int16_t order)
{
    m_BackSortingLayer = layer;
    m_BackSortingOrder = order;
    RefreshSortingData();
}

namespace
{
std::uint32_t SortKey(std::int16_t layer, std::int16_t order)
{
    const std::uint32_t biasedLayer = static_cast<std::uint32_t>(layer + 0x8000) & 0xFFFFu;
    const std::uint32_t biasedOrder = static_cast<std::uint32_t>(order + 0x8000) & 0xFFFFu;
    return (biasedLayer << 16) | biasedOrder;
}
} // namespace

void SpriteMask::RefreshSortingData()
{
    if (m_IsCustomRangeActive)
    {
        m_SortingEntries[0].sortKey = SortKey(m_BackSortingLayer, m_BackSortingOrder);
        m_SortingEntries[1].sortKey = SortKey(m_FrontSortingLayer, m_FrontSortingOrder);
        return;
    }
    m_SortingEntries[0].sortKey = 0;
    m_SortingEntries[1].sortKey = 0xFFFFFFFFu;
}

template <class TransferFunction>
void SpriteMask::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_MaskAlphaCutoff, "m_MaskAlphaCutoff");
    transfer.Transfer(m_FrontSortingLayer, "m_FrontSortingLayer");
    transfer.Transfer(m_BackSortingLayer, "m_BackSortingLayer");
    transfer.Transfer(m_FrontSortingOrder, "m_FrontSortingOrder");
    transfer.Transfer(m_BackSortingOrder, "m_BackSortingOrder");
    transfer.Transfer(m_IsCustomRangeActive, "m_IsCustomRangeActive");
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(SpriteMask)

void SpriteMask::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.base = TypeOf<Renderer>();
    record.factory = &ProduceClassObject<SpriteMask>;
    record.name = "SpriteMask";
    record.classID = kClassID;
    record.size = static_cast<std::int32_t>(sizeof(SpriteMask));
    record.isSealed = true;
    record.initializeHook = &SpriteMask::InitializeClass;
    record.cleanupHook = &SpriteMask::CleanupClass;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}
