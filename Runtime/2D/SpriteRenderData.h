#pragma once
// SpriteRenderData: what a sprite needs to be drawn: the texture (and optional alpha texture) it
// samples, where its image lies in that texture, the texture-coordinate transform, the packed
// settings word and the mesh in a reference-counted SharedMeshData block. Copies share the block;
// every writer first makes it private (copy on write). Stored as "SpriteRenderData" version 2.
// GPU buffers are not built here. Main thread only; readers elsewhere hold the block through
// AcquireReadOnlyData.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One vertex of the oldest stored form of sprite meshes (render data version 1).
struct SpriteVertex
{
    MOXEL_DECLARE_SERIALIZE(SpriteVertex)
    Vector3f pos;
    Vector2f uv;
};

template <>
constexpr std::uint64_t MinimalSerializedSize<SpriteVertex>()
{
    return 20;
}

class SafeReadTransfer;

class SpriteRenderData
{
public:
    SpriteRenderData();
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData& other);
    ~SpriteRenderData();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The mesh block with a reference for the caller, who releases it.
    SharedMeshData* AcquireReadOnlyData() const;
    // The same after making the block private; null when a private copy could not be made.
    SharedMeshData* AcquireWritableData();
    // Makes the block private without taking a reference.
    bool UnshareData();

    // Bit 6 of the settings word: the mesh was built tight (1) or as the full rectangle (0).
    bool IsTightMesh() const { return (settingsRaw & kMeshTypeBit) != 0; }
    void SetDirty()
    {
        needsUVUpdate = true;
        needsUpload = true;
    }

    static constexpr std::uint32_t kMeshTypeBit = 1u << 6;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    std::uint32_t settingsRaw = 0;
    bool needsUVUpdate = true;
    bool needsUpload = true;

private:
    template <class TransferFunction>
    void TransferMesh(TransferFunction& transfer);
    // Version 1 stored vertices and indices as lists of their own; they become the mesh.
    void ReadVersionOneMesh(SafeReadTransfer& transfer);

    SharedMeshData* m_Mesh;
};
