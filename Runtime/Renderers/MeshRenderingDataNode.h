#pragma once
// The render-node callbacks of renderers whose nodes carry a MeshRenderingData: drawing one node's
// sub-mesh from the record, and letting go of the record's references when the frame's nodes are
// freed (the record itself lives in the node queue's pages).

#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Renderers/RenderNodePreparation.h"

class Mesh;

// Draws the node's sub-mesh with the channels the pass wants, under the world matrix and program
// the caller set; nothing for a node without a drawable record.
void DrawMeshRenderingDataNode(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t channels,
                               std::int32_t subMeshIndex);
// Drops the references of the node's record, once; the node keeps no record afterwards.
void ReleaseMeshRenderingDataNode(RenderNode& node);

// The node of a renderer drawing the mesh (made drawable first), with the common data, a mesh
// record in the queue's pages and the mesh callbacks; -1 when no node or record could be had.
std::int32_t PrepareMeshRenderingDataNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry,
                                          Mesh& mesh, Mesh* additionalStreams, std::int32_t ownerInstanceID);

// Makes a mesh drawable before its node is made: the pre-upload hook, then the upload when a dirty
// bit is set.
void UploadMeshForDraw(Mesh& mesh);
