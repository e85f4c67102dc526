#include "Runtime/Graphics/ImmediateDrawing.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ScriptSetPassState s_LastSetPass;

bool HasShaderFeature(std::uint32_t bits)
{
    return (GetGraphicsCaps()->shaderFeatureBits & bits) == bits;
}
} // namespace

void RecordScriptSetPass(std::int32_t materialID, std::int32_t channelMask)
{
    s_LastSetPass.materialID = materialID;
    s_LastSetPass.channelMask = channelMask;
}

const ScriptSetPassState& GetScriptSetPassState()
{
    return s_LastSetPass;
}

void DrawMeshNow(Mesh& mesh, int subMesh, const Matrix4x4f& matrix, int transformType)
{
    if (s_LastSetPass.materialID == 0 || PPtr<Material>(s_LastSetPass.materialID).GetIfOfType() == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    if (s_LastSetPass.channelMask == -1)
    {
        ErrorString("DrawMesh requires a successful material.SetPass before!");
        return;
    }
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    const Matrix4x4f view = device.GetViewMatrix();
    // The camera now rendering sets its own view here once cameras exist; without one the device's
    // view stands.
    DrawMeshRaw(static_cast<std::uint32_t>(s_LastSetPass.channelMask), mesh, subMesh, matrix, transformType);
    device.SetViewMatrix(view);
}

void DrawMeshRaw(std::uint32_t channelMask, Mesh& mesh, int subMesh, const Matrix4x4f& matrix,
                 int transformType)
{
    GfxDevice& device = *GetCurrentGfxDeviceOrMain();
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, transformType);
    if (subMesh == -1)
    {
        const int count = static_cast<int>(mesh.GetSubMeshCount());
        for (int i = 0; i < count; ++i)
            DrawSubMesh(mesh, channelMask, i);
    }
    else
    {
        DrawSubMesh(mesh, channelMask, subMesh);
    }
    device.SetWorldMatrix(world);
}

void DrawSubMesh(Mesh& mesh, std::uint32_t channelMask, int subMesh)
{
    if (mesh.GetSubMeshCount() == 0 || !mesh.UploadMeshData())
        return;
    MeshRenderingData data;
    data.Init(mesh, nullptr, mesh.GetInstanceID(), nullptr, nullptr);
    MeshBuffers buffers{};
    DrawBuffersRange range{};
    // The range of an index at or past the count (or negative) is the last sub-mesh's.
    if (data.GetMeshBuffersAndRange(channelMask, subMesh, buffers, range) && range.indexCount != 0)
    {
        GetCurrentGfxDeviceOrMain()->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams,
                                                 buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                                                 channelMask);
    }
    data.Release();
}

void DrawProceduralNow(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (instanceCount > 1 && !HasShaderFeature(kShaderFeatureInstancing))
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GetCurrentGfxDeviceOrMain()->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void DrawProceduralIndirectNow(GfxPrimitiveType topology, ComputeBufferID arguments,
                               std::uint32_t argumentsOffset)
{
    if (!HasShaderFeature(kShaderFeatureInstancing | kShaderFeatureCompute))
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (arguments == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    GetCurrentGfxDeviceOrMain()->DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
}

namespace
{
// The buffer's surface when it still belongs to the back buffer or to the live render texture the
// buffer names; null otherwise (a released texture's surface is freed memory, never read).
RenderSurface* LiveSurface(const ScriptRenderBuffer& buffer)
{
    RenderSurface* surface = buffer.surface;
    if (surface == nullptr)
        return nullptr;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device != nullptr &&
        (surface == device->GetBackBufferColorSurface() || surface == device->GetBackBufferDepthSurface()))
        return surface;
    const RenderSurfaceOwnerMap* owners = GetRenderSurfaceOwnerMap();
    const RenderTexture* owner = owners != nullptr ? owners->Find(RenderSurfaceHandle(surface)) : nullptr;
    return owner != nullptr && owner->GetInstanceID() == buffer.renderTextureInstanceID ? surface : nullptr;
}

bool FromScreen(const RenderSurface* surface)
{
    return surface != nullptr && surface->backBuffer != 0;
}

bool IsMemoryless(const RenderSurface* surface)
{
    return surface != nullptr && (surface->flags & kRenderSurfaceMemoryless) != 0;
}
} // namespace

const char* ValidateRenderBuffers(int count, const ScriptRenderBuffer* colors,
                                  const ScriptRenderBuffer& depth)
{
    if (count <= 0 || colors == nullptr)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    const RenderSurface* depthSurface = LiveSurface(depth);
    if (depthSurface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    const int n = std::min(count, kMaxColorRenderTargets);
    const RenderSurface* first = LiveSurface(colors[0]);
    if (FromScreen(depthSurface) == FromScreen(first))
    {
        for (int i = 0; i < n; ++i)
        {
            const RenderSurface* color = LiveSurface(colors[i]);
            if (color == nullptr)
                return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
            if (FromScreen(color) != FromScreen(first))
                return "Graphics.SetRenderTarget called with the color RenderBuffer array having both "
                       "from-RT and "
                       "from-Screen RenderBuffers.";
        }
        return nullptr;
    }
    if (first == nullptr)
        return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
    return FromScreen(first)
               ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth "
                 "RenderBuffer from RenderTexture"
               : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color "
                 "RenderBuffer from RenderTexture";
}

void SetRenderTargetFullSetup(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth,
                              int mipLevel, int cubeFace, int depthSlice,
                              const std::uint8_t* colorLoadActions, const std::uint8_t* colorStoreActions,
                              std::uint8_t depthLoadAction, std::uint8_t depthStoreAction)
{
    const int n = std::clamp(count, 0, kMaxColorRenderTargets);
    for (int i = 0; i < n; ++i)
    {
        if (IsMemoryless(colors[i].surface) && (colorLoadActions[i] == 0 || colorStoreActions[i] == 0))
        {
            WarningString(
                FormatString(
                    "Memoryless color RenderBuffer with index %d can't be used with load/store action.", i)
                    .c_str());
            return;
        }
    }
    if (IsMemoryless(depth.surface) && (depthLoadAction == 0 || depthStoreAction == 0))
    {
        WarningString("Memoryless depth RenderBuffer can't be used with load/store action.");
        return;
    }
    RenderTargetSetup setup;
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    for (int i = 0; i < n; ++i)
    {
        setup.color[i] = colors[i].surface;
        setup.colorLoadAction[i] = colorLoadActions[i];
        setup.colorStoreAction[i] = colorStoreActions[i];
        textures[i] = PPtr<RenderTexture>(colors[i].renderTextureInstanceID).GetIfOfType();
    }
    setup.depth = depth.surface;
    setup.colorCount = n;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.depthLoadAction = depthLoadAction;
    setup.depthStoreAction = depthStoreAction;
    ApplyRenderTargetSetup(setup, textures, 0);
}

void SetRenderTargetFromBuffers(int count, const ScriptRenderBuffer* colors, const ScriptRenderBuffer& depth,
                                int mipLevel, int cubeFace, int depthSlice)
{
    const int n = std::clamp(count, 0, kMaxColorRenderTargets);
    std::uint8_t loads[kMaxColorRenderTargets] = {};
    std::uint8_t stores[kMaxColorRenderTargets] = {};
    for (int i = 0; i < n; ++i)
    {
        if (RenderSurface* surface = colors[i].surface)
        {
            loads[i] = surface->loadAction;
            stores[i] = surface->storeAction;
            surface->loadAction = surface->storeAction = 0;
        }
    }
    std::uint8_t depthLoad = 0;
    std::uint8_t depthStore = 0;
    if (RenderSurface* surface = depth.surface)
    {
        depthLoad = surface->loadAction;
        depthStore = surface->storeAction;
        surface->loadAction = surface->storeAction = 0;
    }
    SetRenderTargetFullSetup(n, colors, depth, mipLevel, cubeFace, depthSlice, loads, stores, depthLoad,
                             depthStore);
}
