#pragma once
// RenderNode: what the render loop keeps of one visible renderer for the frame's draws: its world
// matrix and how it scales, its static batch, its renderer type, its own property block and mesh
// data, the callbacks that draw it alone or in a batch of consecutive draws that share one
// material pass, its place in the drawing order, and its renderer type's own data with the
// callback that releases it. Nodes live in one array of the frame; batches name them by index.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SortingEntry.h"
#include "Runtime/Math/Matrix4x4.h"

class ShaderPropertyStore;
struct MeshRenderingData;
struct RenderNode;

// Bits of a node's transform type.
enum RenderNodeTransformType : std::uint32_t
{
    kTransformTypeUniformScale = 1,
    kTransformTypeNonUniformScale = 2,
    kTransformTypeOddNegativeScale = 4,
};

// Renderer types of nodes (the low 6 bits of RenderNode::rendererType): 1 a mesh renderer, 10 and
// above the renderers of meshes drawn by commands; the others draw no mesh of their own.
enum RenderNodeRendererType : std::uint8_t
{
    kRenderNodeMeshRenderer = 1,
    kRenderNodeFirstIntermediateRenderer = 10,
};

// One draw of a batch: the node and its sub-mesh.
struct MeshNodeBatchEntry
{
    std::uint32_t nodeIndex;
    std::uint32_t subMeshIndex;
};

// A run of consecutive draws sharing one material pass. Instancing data null: not instanced.
struct MeshNodeBatch
{
    const MeshNodeBatchEntry* entries;
    std::uint32_t entryCount;
    bool dynamicBatchingAllowed;
    const void* instancingData;
};

// Draws one node's sub-mesh with the channels the pass wants.
using RenderNodeDrawFunc = void (*)(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t channels,
                                    std::int32_t subMeshIndex);
// Draws a batch of nodes with the channels the pass wants.
using RenderNodeBatchDrawFunc = void (*)(const RenderNode* nodes, const MeshNodeBatch& batch,
                                         std::uint32_t channels);
// Lets go of what the node's renderer put into its custom data, when the frame's nodes are freed.
using RenderNodeCleanupFunc = void (*)(RenderNode& node);

struct RenderNode
{
    Matrix4x4f worldMatrix;
    std::uint32_t transformType;                 // RenderNodeTransformType bits
    std::uint16_t staticBatchId;                 // 0: not statically batched
    std::uint32_t staticBatchKey;                // equal for the nodes of one combined mesh
    std::uint8_t rendererType;                   // low 6 bits: RenderNodeRendererType
    const ShaderPropertyStore* customProperties; // null: none
    // The layout hash of the custom properties as the renderer computed it: instanced draws share
    // one array set among nodes whose properties have one layout.
    std::uint32_t customPropertiesLayoutHash;
    // A word the renderer sets per mesh: nodes with equal keys draw the same geometry.
    std::uint32_t geometryKey;
    // The LOD cross-fade of the node: positive fading in, negative fading out, 0 none.
    float lodFade;
    MeshRenderingData* meshRenderingData;
    RenderNodeDrawFunc drawFunc;
    RenderNodeBatchDrawFunc batchDrawFunc;
    // The renderer type's own per-node data (in the node queue's pages) and its release; null: none.
    void* customData;
    RenderNodeCleanupFunc cleanupFunc;
    SortingEntry sortingEntry;
    // Unused room: nodes lie kRenderNodeStride bytes apart in a node array.
    std::uint8_t reserved[256];

    int GetRendererType() const { return rendererType & 0x3F; }
};

constexpr std::size_t kRenderNodeStride = 408;
static_assert(sizeof(RenderNode) == kRenderNodeStride, "render nodes lie 408 bytes apart");
