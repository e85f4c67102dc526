#pragma once
// BaseRenderer: the part of a renderer that culling and drawing see. Renderer components embed
// one, and so does every intermediate renderer (a renderer that exists for one frame's draw made
// without a component). It holds the renderer's transform data, its type byte (renderer type and
// shadow casting mode) and its flags byte, whose visible bit the renderer scene sets and clears as
// cameras find the renderer or stop finding it. Main thread only.

#include <cstdint>

#include "Runtime/Camera/SortingEntry.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

// The renderer kinds; the low six bits of a renderer's type byte. Every intermediate renderer is
// of the last kind.
enum RendererType : std::uint8_t
{
    kRendererTypeNone = 0,
    kRendererTypeMesh = 1,
    kRendererTypeSkinnedMesh = 2,
    kRendererTypeSprite = 3,
    kRendererTypeParticle = 4,
    kRendererTypeTrail = 5,
    kRendererTypeLine = 6,
    kRendererTypeParticleSystem = 7,
    kRendererTypeBillboard = 8,
    kRendererTypeSpriteMask = 9,
    kRendererTypeIntermediate = 10,
};

// The renderer's transform data: what it draws with and where its bounds are.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    // The world matrix before the renderer's last transform update (for motion between frames).
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    std::uint32_t transformType;
};

class BaseRenderer
{
public:
    // Flags byte: bit 0 receive shadows, bits 2-3 motion vectors mode, bit 4 visible.
    static constexpr std::uint8_t kReceiveShadowsFlag = 0x01;
    static constexpr std::uint8_t kVisibleFlag = 0x10;

    // Shadow casting on; the flags byte as given.
    BaseRenderer(RendererType type, std::uint8_t flags);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // The renderer scene's notices: a camera found the renderer after it was seen by none, or no
    // camera found it in the last frame. The base keeps the visible bit.
    virtual void RendererBecameVisible() { m_FlagsByte |= kVisibleFlag; }
    virtual void RendererBecameInvisible() { m_FlagsByte &= static_cast<std::uint8_t>(~kVisibleFlag); }
    // Layer 0-31, tested against a camera's culling mask.
    virtual int GetLayer() const = 0;
    // The renderer's place in the drawing order; entry is below the renderer's entry count.
    virtual const SortingEntry& GetSortingEntry(std::uint32_t entry) const = 0;
    // The world matrix becomes the previous one (a renderer that stopped moving has no motion).
    virtual void UpdatePreviousMatrix() { m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix; }

    RendererType GetRendererType() const { return static_cast<RendererType>(m_TypeByte & 0x3F); }
    // 0 off, 1 on, 2 two-sided, 3 shadows only.
    int GetShadowCastingMode() const { return m_TypeByte >> 6; }
    bool IsVisibleInScene() const { return (m_FlagsByte & kVisibleFlag) != 0; }
    // The update of the renderer update manager that last changed the transform data; -1 before
    // the first.
    std::int32_t GetLastUpdateStamp() const { return m_LastUpdateStamp; }
    // The transform data as last computed.
    const TransformInfo& GetStoredTransformInfo() const { return m_TransformInfo; }

protected:
    TransformInfo m_TransformInfo;
    std::int32_t m_LastUpdateStamp = -1;
    // Bits 0..5 the renderer type, 6..7 the shadow casting mode.
    std::uint8_t m_TypeByte;
    std::uint8_t m_FlagsByte;
};
