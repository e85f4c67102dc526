#pragma once
// Mesh batch drawing: the batch-draw callback of mesh render nodes. A run of consecutive draws
// that share one material pass is drawn with as few device draws as it allows: consecutive
// sub-meshes of one statically batched mesh with one DrawBuffers over merged index ranges, runs of
// small meshes transformed by jobs into one dynamic geometry chunk, the rest node by node. A batch
// carrying the pass's InstancingProps is drawn with instancing (InstancedBatchDrawing.h).
//
// This file builds into the renderers' library (Tools/Layers.txt): batching reads render nodes,
// mesh data and the vertex transformer, all of layers above the device, while it belongs with the
// device's batching limits and dynamic geometry.

#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

class GfxDevice;
class SharedMeshData;
struct MeshBuffers;
struct SubMesh;

// Limits of dynamic batching: per mesh, per batch and per job.
constexpr std::uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr std::uint32_t kDynamicBatchMaxMeshAttributes = 900;
constexpr std::uint32_t kDynamicBatchMaxVertices = 65535;
constexpr std::uint32_t kDynamicBatchMaxIndices = 32000;
constexpr std::uint32_t kDynamicBatchMaxJobItems = 64;
constexpr std::uint32_t kDynamicBatchGroupEntries = 88;

// Where a mesh's vertices are read for a batch: its layout and bytes.
struct BatchVertexSource
{
    ChannelInfoArray channels;
    StreamInfo streams[kMaxVertexStreams];
    const std::uint8_t* data;
    std::uint64_t dataSize;
    std::uint32_t vertexCount;
    std::uint32_t word;
};

// The batch-draw callback mesh renderers store in their render nodes.
void DrawMeshNodeBatch(const RenderNode* nodes, const MeshNodeBatch& batch, std::uint32_t wantedChannels);

// Draws consecutive sub-meshes of one mesh (entries name them) with one DrawBuffers under the world
// matrix, merging ranges that follow each other in the index data.
void DrawStaticBatchRanges(GfxDevice& device, const SharedMeshData& mesh, const MeshBuffers& buffers,
                           const MeshNodeBatchEntry* entries, std::uint32_t count, std::uint32_t channelMask,
                           const Matrix4x4f& world);
// Transforms the entries' meshes on job threads into one chunk and draws it; formats are the
// channel formats of the first entry's mesh.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const MeshNodeBatchEntry* entries,
                      std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t availableChannels,
                      const ChannelFormats& formats, int topology);
// One job of a dynamic batch and the combine step that frees the job data.
void DynamicBatchJob(void* jobData, unsigned jobIndex);
void FreeDynamicBatchJobData(void* jobData);

// Writes vertexCount vertices of the source from firstVertex into a batch: positions, normals and
// tangents through the matrix, the wanted colour and texture coordinates copied, the defaults of
// the flags (VertexTransformFlags) written. Returns the vertices written (0 when the source cannot
// be read so).
std::uint32_t TransformMeshVerticesForBatch(std::uint8_t* destination, const Matrix4x4f& matrix,
                                            const BatchVertexSource& source, std::uint32_t firstVertex,
                                            std::uint32_t vertexCount, std::uint32_t channelMask,
                                            std::uint32_t flags);
void MakeBatchVertexSource(const VertexData& vertices, BatchVertexSource& out, std::uint32_t word);

// Position, normal and tangent (when present) in 32-bit floats, and the four texture coordinates
// together a multiple of 4 bytes.
bool IsVertexLayoutBatchable(const ChannelInfoArray& channels);
// Colour and the texture coordinates of mask have the same format and dimension in both.
bool ChannelFormatsMatch(const ChannelFormats& formats, std::uint32_t channelMask,
                         const ChannelFormats& packed);
