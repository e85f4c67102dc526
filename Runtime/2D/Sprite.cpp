#include "Runtime/2D/Sprite.h"

#include <algorithm>

#include "Runtime/2D/SpriteFitting.h"
#include "Runtime/2D/SpriteOutline.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/Mesh/SpriteRendererSpriteBinding.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/GUIDTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kSpriteClassID = 213;
// Outlines are traced with the collapsing simplification.
constexpr int kOutlineSimplifyMode = 1;

void RegisterSpriteFactoryEntry(void*)
{
    RegisterSpriteFactory();
    InstallRectTransformSpriteQueries();
    RegisterSpriteRendererSpriteBinding();
}

void RemoveSpriteFactoryEntry(void*)
{
    UnregisterSpriteRendererSpriteBinding();
    UninstallRectTransformSpriteQueries();
    AttachCoreClassFactory(kSpriteClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_SpriteFactoryEntry(&RegisterSpriteFactoryEntry,
                                                         &RemoveSpriteFactoryEntry);
} // namespace

template <class TransferFunction>
void SpriteRenderDataKey::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

Sprite::Sprite(MemLabelIdentifier label) : NamedObject(label), m_AtlasTags(label), m_PhysicsShape(label) {}

void Sprite::UpdateOffset()
{
    // The same expression as creation uses, so the offsets agree bit for bit.
    m_Offset.x = (m_Pivot.x * m_Rect.width + m_Rect.x) - (0.5f * m_Rect.width + m_Rect.x);
    m_Offset.y = (m_Pivot.y * m_Rect.height + m_Rect.y) - (m_Rect.height * 0.5f + m_Rect.y);
}

void Sprite::SetRect(const Rectf& rect)
{
    m_Rect = rect;
    UpdateOffset();
}

void Sprite::SetPivot(const Vector2f& pivot)
{
    m_Pivot = pivot;
    UpdateOffset();
}

void Sprite::GenerateOutline(std::uint8_t alphaTolerance, bool holeDetection, SpritePaths& out, int extrude,
                             float detail) const
{
    if (m_IsPolygon)
    {
        SharedMeshData* mesh = m_RD.AcquireReadOnlyData();
        if (mesh == nullptr)
            return;
        if (out.empty())
            out.resize(1, SpritePath(out.get_memory_label()));
        else
            out.resize(1);
        const VertexData& vertices = mesh->m_VertexData;
        const std::uint8_t* positions = vertices.GetChannelDataPtr(kShaderChannelVertex);
        if (positions != nullptr && !out.empty())
        {
            ExtractMeshOutline(reinterpret_cast<const std::uint16_t*>(mesh->m_IndexBuffer.data()),
                               mesh->GetIndexCount(), positions,
                               vertices.GetChannelStride(kShaderChannelVertex), vertices.GetVertexCount(),
                               out[0]);
        }
        else if (!out.empty())
            out[0].clear();
        mesh->Release();
        return;
    }
    const int growth = extrude < 0 ? static_cast<int>(m_Extrude) : extrude;
    GenerateSpriteOutline(m_RD.texture.GetInstanceID(), m_Rect, m_Offset, alphaTolerance, holeDetection,
                          growth, detail, kOutlineSimplifyMode, out);
    const float scale = 1.0f / m_PixelsToUnits;
    for (SpritePath& path : out)
    {
        for (Vector2f& point : path)
            point = Vector2f(point.x * scale, point.y * scale);
    }
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags");
    transfer.Align();
    transfer.TransferWithTypeString(m_SpriteAtlas, "m_SpriteAtlas", "PPtr<SpriteAtlas>");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
    transfer.Align();
    // Copying another sprite's stored state into this one (and only that) must rebuild the
    // texture coordinates and buffers of the copied render data.
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.GetFlags() == kTransferCopyThroughMemory)
            m_RD.SetDirty();
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

// The byte-swapping writer is no object visitor: big-endian data is written through it directly.
template void Sprite::Transfer(SwappedStreamWriteTransfer&);

bool RegisterSpriteFactory()
{
    return AttachCoreClassFactory(kSpriteClassID, &ProduceClassObject<Sprite>,
                                  static_cast<std::int32_t>(sizeof(Sprite)));
}
