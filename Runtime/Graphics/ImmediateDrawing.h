#pragma once
// Drawing at once on the calling thread's device, outside the renderer queues: a script's mesh
// draw after a material's SetPass, the engine's immediate mesh draws, procedural draws without
// vertex buffers (also replayed by command buffers), and render targets bound from the render
// buffers scripts pass. Main thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;
class Mesh;

// The last material SetPass a script ran: its instance ID (0 = none) and the vertex channels the
// applied pass reads (-1 when that SetPass failed).
struct ScriptSetPassState
{
    std::int32_t materialID = 0;
    std::int32_t channelMask = -1;
};
void RecordScriptSetPass(std::int32_t materialID, std::int32_t channelMask);
const ScriptSetPassState& GetScriptSetPassState();

// The script's immediate mesh draw with whatever pass the last SetPass applied: "DrawMesh requires
// material.SetPass before!" without one (or when its material is gone), "DrawMesh requires a
// successful material.SetPass before!" after a failed one. The device's view matrix is kept.
void DrawMeshNow(Mesh& mesh, int subMesh, const Matrix4x4f& matrix, int transformType);
// Draws sub-mesh subMesh (every sub-mesh for -1) with the applied pass, under the world matrix.
void DrawMeshRaw(std::uint32_t channelMask, Mesh& mesh, int subMesh, const Matrix4x4f& matrix,
                 int transformType);
// One sub-mesh with the bound pass (an index past the last, or negative, draws the last).
void DrawSubMesh(Mesh& mesh, std::uint32_t channelMask, int subMesh);

// Procedural draws: more than one instance needs the instancing capability ("Can't do instanced
// Graphics.DrawProcedural"); the indirect form needs instancing and compute ("Can't do indirect
// Graphics.DrawProcedural") and a buffer ("Graphics.DrawProceduralIndirect with invalid buffer").
void DrawProceduralNow(GfxPrimitiveType topology, int vertexCount, int instanceCount);
void DrawProceduralIndirectNow(GfxPrimitiveType topology, ComputeBufferID arguments,
                               std::uint32_t argumentsOffset);

// A render buffer as scripts hold it: the owning render texture's instance ID and its surface.
struct ScriptRenderBuffer
{
    std::int32_t renderTextureInstanceID;
    std::int32_t padding;
    RenderSurface* surface;
};
static_assert(sizeof(ScriptRenderBuffer) == 16);

// The checks of the script's SetRenderTarget forms: null when the buffers may be bound, else the
// message of the ArgumentException to raise. A surface that no live render texture owns any more
// (a released texture) counts as no surface.
const char* ValidateRenderBuffers(int count, const ScriptRenderBuffer* colors,
                                  const ScriptRenderBuffer& depth);
// Binds up to 8 colour buffers and the depth buffer with the given actions; memoryless buffers
// that would load or store are refused with a warning and nothing is bound.
void SetRenderTargetFullSetup(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth,
                              int mipLevel, int cubeFace, int depthSlice,
                              const std::uint8_t* colorLoadActions, const std::uint8_t* colorStoreActions,
                              std::uint8_t depthLoadAction, std::uint8_t depthStoreAction);
// The simple forms: each surface's pending actions are taken, reset to 0 and bound.
void SetRenderTargetFromBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth,
                                int mipLevel, int cubeFace, int depthSlice);
