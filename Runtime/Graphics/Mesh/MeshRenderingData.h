#pragma once
// MeshRenderingData: what a draw of one mesh keeps from the moment its renderer is prepared until
// it has been drawn, possibly on another thread and after the mesh has changed: counted references
// to the mesh's data block and device buffer holder (and those of an optional second mesh giving
// extra vertex streams), the drawing renderer's instance ID, and the current and previous frames'
// skinned vertex buffers of a skinned mesh. The mesh copies rather than changes a block or holder
// that a record still references, so reading them needs no lock. The record does not own its
// storage (it lives in the frame's render-node storage); Release drops its references and frees
// nothing else. Every count changes atomically; the set-ups only read and use the calling thread's
// current device.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxBuffers.h"

class Mesh;
class MeshGpuBuffers;
class SharedMeshData;

struct MeshRenderingData
{
    SharedMeshData* sharedMeshData;
    SharedMeshData* additionalSharedMeshData;
    MeshGpuBuffers* meshBuffers;
    MeshGpuBuffers* additionalMeshBuffers;
    std::int32_t rendererInstanceID;
    SharedGfxBuffer* skinnedVertexBuffer;
    SharedGfxBuffer* previousSkinnedVertexBuffer;

    // Fills every field with new references; the caller has brought both meshes up to date on the
    // device. The skinned buffers may be null.
    void Init(Mesh& mesh, Mesh* additionalStreamsMesh, std::int32_t instanceID, SharedGfxBuffer* skinned,
              SharedGfxBuffer* previousSkinned);
    // Drops every reference Init took, exactly once per Init; the last reference of a block or
    // holder destroys it.
    void Release();

    // The buffers of a draw of wantedChannels (ShaderChannel mask): the mesh's streams (stream 0
    // from the skinned buffer when there is one), the second mesh's streams after them, the previous
    // positions as an extra stream bound as normals when asked for, the device's default streams
    // for the missing channels, and the declaration. Never more than four streams: what does not
    // fit is left out. False, out cleared, for a mesh never uploaded or without vertices; false too
    // when nothing could be bound.
    bool GetMeshBuffers(std::uint32_t wantedChannels, MeshBuffers& out, bool bindPreviousPositions) const;
    // The same without the previous positions, and the range of one sub-mesh (an index past the
    // last, or negative, draws the last). A quad sub-mesh, or a strip one while a hull or domain
    // program is bound, is drawn as the triangle list the mesh keeps beside it. False, leaving
    // range untouched, when the buffers are not drawable or the mesh has no sub-mesh.
    bool GetMeshBuffersAndRange(std::uint32_t wantedChannels, std::int32_t subMeshIndex, MeshBuffers& out,
                                DrawBuffersRange& range) const;

private:
    // Steps shared by both set-ups; false (out cleared) when the mesh cannot be drawn.
    bool CollectStreams(MeshBuffers& out, std::uint32_t& available,
                        const class VertexFormat*& extraLayout) const;
};

// The ShaderChannel of a channel name ("vertex", "normal", "color", "texcoord", "texcoord1" to
// "texcoord3", "tangent"), compared whole and case-sensitively; -1 for any other name.
int ShaderChannelFromName(const core::string& name);
