// Replaying a command buffer's stream on the calling thread's device, and the resolution of the
// render targets it names. Objects are resolved by instance ID with a type test when each command
// runs: a destroyed (or wrongly typed) object makes its command do nothing.

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/CommandBufferRendererNodes.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/ComputeShader.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPassLookup.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The argument records the device reads for an indirect draw and an indirect dispatch.
constexpr std::uint64_t kDrawArgumentsSize = 16;
constexpr std::uint64_t kDispatchArgumentsSize = 12;
constexpr int kShadowMapFormat = kRTColorShadowMap;
// Option of the image blit: bind the destination first.
constexpr std::uint32_t kBlitSetDestination = 0x1;
// Hidden and never saved: the default blit material belongs to no scene.
constexpr int kResourceHideFlags = 61;

template <class T>
T* Resolve(std::int32_t instanceID)
{
    return instanceID != 0 ? PPtr<T>(instanceID).GetIfOfType() : nullptr;
}

void LogOnce(const core::string& message, int mode)
{
    LogMessageOnce(message, mode, 0);
}

const char* NameOf(int nameID)
{
    const char* name = PropertyIDToName(nameID);
    return name != nullptr ? name : "<unknown>";
}

// An arguments record of bytes at offset inside a live buffer: non-negative, 4-aligned and inside.
bool IndirectArgumentsInside(ComputeBufferID handle, std::int64_t offset, std::uint64_t bytes,
                             const char* what)
{
    const ComputeBuffer* buffer = ComputeBuffer::FindLive(handle);
    if (buffer == nullptr)
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(buffer->GetCount()) * buffer->GetStride();
    if (offset < 0 || offset % 4 != 0 || static_cast<std::uint64_t>(offset) + bytes > size)
    {
        LogOnce(FormatString(
                    "%s: the arguments at byte offset %lld lie outside the buffer of %llu bytes or are not "
                    "4-aligned",
                    what, static_cast<long long>(offset), static_cast<unsigned long long>(size)),
                kLogModeError);
        return false;
    }
    return true;
}

// The material of command buffer blits without one of their own: the built-in copy shader.
Material* DefaultBlitMaterial()
{
    static std::int32_t s_MaterialID = 0;
    if (Material* material = Resolve<Material>(s_MaterialID))
        return material;
    Shader* shader = Shader::Find(core::string("Hidden/BlitCopy", kMemTempAlloc));
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kResourceHideFlags) : nullptr;
    s_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

class RenderingCommandExecutor
{
public:
    RenderingCommandExecutor(RenderingCommandBuffer& buffer, ShaderPassContext& context, GfxDevice& device)
        : m_Buffer(buffer), m_Context(context), m_Device(device)
    {
    }

    void Run(int flags);

private:
    struct DrawPasses
    {
        Material* material;
        Shader* shader;
        int subShader;
        int first;
        int end;
    };

    // Payload readers: the record at the position, which then moves past it.
    template <class Payload>
    Payload Read()
    {
        Payload payload;
        std::memcpy(&payload, m_Stream + m_Position, sizeof(Payload));
        m_Position += sizeof(Payload);
        return payload;
    }
    const std::uint8_t* Skip(std::size_t bytes)
    {
        m_Position = (m_Position + 3) & ~std::size_t{3};
        const std::uint8_t* at = m_Stream + m_Position;
        m_Position += bytes;
        return at;
    }

    bool Execute(int id);
    bool PreparePasses(const char* command, std::int32_t materialID, int pass, DrawPasses& out);
    template <class Draw>
    void ForEachAppliedPass(const DrawPasses& passes, int sheet, Draw draw);
    bool ResolveTarget(const RenderTargetRef& target, const char* context, RenderTexture*& out) const;
    bool ResolveTexture(const RenderTargetRef& target, const char* context, Texture*& out) const;

    void DrawRenderer(const rendercommand::DrawRenderer& command);
    void DrawMesh(const rendercommand::DrawMesh& command);
    void DrawProcedural(const rendercommand::DrawProcedural& command);
    void DrawProceduralIndirect(const rendercommand::DrawProceduralIndirect& command);
    void DrawMeshInstanced(const rendercommand::DrawMeshInstanced& command);
    void DrawMeshInstancedIndirect(const rendercommand::DrawMeshInstancedIndirect& command);
    void SetRenderTargetMulti(const rendercommand::SetRenderTargetMulti& command);
    void CopyTexture(const rendercommand::CopyTexture& command);
    void Blit(const rendercommand::Blit& command);
    void GetTemporaryRT(const rendercommand::GetTemporaryRT& command);
    void ReleaseTemporaryRT(int name);
    void SetGlobalVector(int name, const Vector4f& value);
    void SetGlobalMatrix(int name, const Matrix4x4f& value);
    void SetShadowSamplingMode(const rendercommand::SetShadowSamplingMode& command);
    void PluginCustomBlit(const rendercommand::IssuePluginCustomBlit& command);

    RenderingCommandBuffer& m_Buffer;
    ShaderPassContext& m_Context;
    GfxDevice& m_Device;
    const std::uint8_t* m_Stream = nullptr;
    std::size_t m_Position = 0;
    bool m_TargetsChanged = false;
    std::int32_t m_ShadowMapID = 0;
    int m_ShadowMapFilter = 0;
    // The instancing layout of the pass the last instanced draw applied, kept while its programs
    // stay the same.
    InstancingProps m_Instancing;
    // The render nodes of the renderers the run draws, made on its first DrawRenderer.
    CommandBufferRendererNodes* m_RendererNodes = nullptr;
};

void RenderingCommandBuffer::ExecuteCommandBuffer(ShaderPassContext& context,
                                                  const CommandBufferCameraTargets& camera, int flags,
                                                  dynamic_array<TempRTPair>* temporaries)
{
    if (m_Used == 0)
        return;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    m_ActiveTempRTs = temporaries != nullptr ? temporaries : &m_TempRTs;
    std::copy(std::begin(camera.builtin), std::end(camera.builtin), m_BuiltinRTs);
    RenderingCommandExecutor(*this, context, *device).Run(flags);
}

void RenderingCommandExecutor::Run(int flags)
{
    // The device state the stream may change, put back at the end.
    float bias = 0.0f;
    float slopeBias = 0.0f;
    m_Device.GetUserDepthBias(&bias, &slopeBias);
    const Matrix4x4f view = m_Device.GetViewMatrix();
    const Matrix4x4f world = m_Device.GetWorldMatrix();
    const Matrix4x4f projection = m_Device.GetProjectionMatrix();
    RenderSurface* colors[kMaxColorRenderTargets] = {};
    RenderSurface* depth = nullptr;
    const int colorCount =
        std::clamp(m_Device.GetActiveRenderTargets(colors, &depth), 0, kMaxColorRenderTargets);
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    for (int i = 0; i < colorCount; ++i)
        textures[i] = RenderTexture::GetActive(i);
    const int cubeFace = m_Device.GetActiveCubemapFace();
    const std::uint8_t stateFlag = m_Context.stateFlag;
    m_Context.stateFlag = 1;

    m_Stream = m_Buffer.m_Data;
    const std::size_t used = m_Buffer.m_Used;
    int previous = kRenderCommandCount;
    while (m_Position < used)
    {
        m_Position = (m_Position + 3) & ~std::size_t{3};
        std::int32_t id = 0;
        std::memcpy(&id, m_Stream + m_Position, 4);
        m_Position += 4;
        if (id < 0 || id >= kRenderCommandCount || !Execute(id))
        {
            LogOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                 id, previous, m_Buffer.m_Name.c_str()),
                    kLogModeError);
            break;
        }
        previous = id;
    }
    if (m_RendererNodes != nullptr)
    {
        m_RendererNodes->Release();
        m_RendererNodes = nullptr;
    }

    if ((flags & RenderingCommandBuffer::kExecuteKeepState) != 0)
        return;
    if (RenderTexture* shadowMap = Resolve<RenderTexture>(m_ShadowMapID))
    {
        shadowMap->SetShadowSamplingMode(0);
        shadowMap->SetFilterMode(m_ShadowMapFilter);
    }
    if (m_TargetsChanged && colorCount > 0)
        RenderTexture::SetActiveSurfaces(colorCount, colors, depth, textures, 0, cubeFace, 0, 0);
    m_Context.stateFlag = stateFlag;
    m_Device.SetUserDepthBias(bias, slopeBias);
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
}

bool RenderingCommandBuffer::LookupRenderTarget(int type, int name, const char* context,
                                                RenderTexture*& texture) const
{
    if (type == kRenderTargetTypeCurrentActive)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= kRenderTargetTypeCameraTarget && type < kBuiltinRenderTextureTypeCount)
    {
        texture = m_BuiltinRTs[type];
        if (texture != nullptr || type == kRenderTargetTypeCameraTarget)
            return true;
        LogMessageOnce(
            FormatString("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                         type, m_Name.c_str(), context),
            kLogModeWarning, 0);
        return false;
    }
    if (name == -1)
        return true;
    texture = FindTempRT(name);
    if (texture != nullptr)
        return true;
    LogMessageOnce(
        FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                     NameOf(name), m_Name.c_str(), context),
        kLogModeWarning, 0);
    return false;
}

Texture* RenderingCommandBuffer::ResolveRenderTarget(const RenderTargetRef& target, const char* context,
                                                     bool& found) const
{
    if (target.instanceID != 0)
    {
        Texture* texture = Resolve<Texture>(target.instanceID);
        found = texture != nullptr;
        return texture;
    }
    RenderTexture* texture = nullptr;
    found = LookupRenderTarget(target.type, target.nameID, context, texture);
    return texture;
}

// A target must be a render texture: an instance ID of another kind of object, or of none that
// lives, fails like a missing temporary rather than standing for the back buffer.
bool RenderingCommandExecutor::ResolveTarget(const RenderTargetRef& target, const char* context,
                                             RenderTexture*& out) const
{
    out = nullptr;
    if (target.instanceID != 0)
    {
        out = Resolve<RenderTexture>(target.instanceID);
        if (out == nullptr)
            return false;
    }
    return m_Buffer.LookupRenderTarget(target.type, target.nameID, context, out);
}

// A texture input: the instance object when it lives (any texture), else the reference's lookup.
bool RenderingCommandExecutor::ResolveTexture(const RenderTargetRef& target, const char* context,
                                              Texture*& out) const
{
    bool found = false;
    out = m_Buffer.ResolveRenderTarget(target, context, found);
    return found;
}

const TempRTPair* RenderingCommandBuffer::FindTempRTPair(int name) const
{
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorString(
            FormatString("CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for "
                         "execution (m_ActiveTempRTs is NULL)",
                         m_Name.c_str(), NameOf(name))
                .c_str());
        return nullptr;
    }
    for (const TempRTPair& pair : *m_ActiveTempRTs)
    {
        if (pair.nameID == name)
            return &pair;
    }
    return nullptr;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(int name) const
{
    const TempRTPair* pair = FindTempRTPair(name);
    return pair != nullptr ? pair->texture : nullptr;
}

int RenderingCommandBuffer::FindTempRTIndex(int name) const
{
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorString(
            FormatString("CommandBuffer %s FindTempRTIndex %s called while command buffer is not setup for "
                         "execution (m_ActiveTempRTs is NULL)",
                         m_Name.c_str(), NameOf(name))
                .c_str());
        return -1;
    }
    for (std::size_t i = 0; i < m_ActiveTempRTs->size(); ++i)
    {
        if ((*m_ActiveTempRTs)[i].nameID == name)
            return static_cast<int>(i);
    }
    return -1;
}

void RenderingCommandBuffer::ReleaseTempRTList(dynamic_array<TempRTPair>& list)
{
    for (const TempRTPair& pair : list)
        ReleaseTempRenderTexture(pair.texture);
    list.clear();
    list.shrink_to_fit();
}

void RenderingCommandBuffer::ReleaseTemporaryResources()
{
    ReleaseTempRTList(m_TempRTs);
    ReleaseMaterialRefs();
}

bool RenderingCommandExecutor::PreparePasses(const char* command, std::int32_t materialID, int pass,
                                             DrawPasses& out)
{
    out.material = Resolve<Material>(materialID);
    if (out.material == nullptr)
        return false;
    out.shader = out.material->GetShader();
    if (out.shader == nullptr || m_Buffer.AcquireMaterialData(out.material) == nullptr)
        return false;
    out.subShader = out.shader->GetActiveSubShaderIndex();
    const int count = out.material->GetPassCount();
    if (pass == -1)
    {
        out.first = 0;
        out.end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogOnce(FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, command),
                kLogModeError);
        return false;
    }
    out.first = pass;
    out.end = pass + 1;
    return true;
}

template <class Draw>
void RenderingCommandExecutor::ForEachAppliedPass(const DrawPasses& passes, int sheet, Draw draw)
{
    const ShaderPropertyStore* properties = m_Buffer.GetPropertySheet(sheet);
    for (int pass = passes.first; pass < passes.end; ++pass)
    {
        const int channels =
            passes.material->ApplyPass(m_Context, *passes.shader, passes.subShader, pass, kApplyPassUseCache);
        if (channels == -1)
            continue;
        if (properties != nullptr)
            m_Device.SetShaderPropertiesShared(*properties);
        draw(static_cast<std::uint32_t>(channels));
    }
}

// The renderer's own node, prepared by its renderer type, draws under each applied pass of the
// command's material.
void RenderingCommandExecutor::DrawRenderer(const rendercommand::DrawRenderer& command)
{
    if (Resolve<Material>(command.materialID) == nullptr)
        return;
    if (m_RendererNodes == nullptr)
        m_RendererNodes = CreateCommandBufferRendererNodes();
    if (m_RendererNodes == nullptr)
        return;
    const std::int32_t node = m_RendererNodes->PrepareNode(command.rendererID);
    DrawPasses passes;
    if (node < 0 || !PreparePasses("DrawRenderer", command.materialID, command.pass, passes))
        return;
    m_RendererNodes->ApplyNodeTransform(node, m_Device);
    ForEachAppliedPass(passes, -1,
                       [&](std::uint32_t channels) { m_RendererNodes->DrawNode(node, channels, command.subMesh); });
}

void RenderingCommandExecutor::DrawMesh(const rendercommand::DrawMesh& command)
{
    Mesh* mesh = Resolve<Mesh>(command.meshID);
    DrawPasses passes;
    if (mesh == nullptr || !PreparePasses("DrawMesh", command.materialID, command.pass, passes))
        return;
    mesh->UploadMeshData();
    m_Device.SetWorldMatrixAndType(command.matrix, ClassifyMatrixScale(command.matrix, 0.00001f));
    ForEachAppliedPass(passes, command.sheet,
                       [&](std::uint32_t channels) { DrawSubMesh(*mesh, channels, command.subMesh); });
}

void RenderingCommandExecutor::DrawProcedural(const rendercommand::DrawProcedural& command)
{
    DrawPasses passes;
    if (!PreparePasses("DrawProcedural", command.materialID, command.pass, passes))
        return;
    m_Device.SetWorldMatrixAndType(command.matrix, 1);
    ForEachAppliedPass(passes, command.sheet,
                       [&](std::uint32_t)
                       {
                           DrawProceduralNow(static_cast<GfxPrimitiveType>(command.topology),
                                             command.vertexCount, command.instanceCount);
                       });
}

void RenderingCommandExecutor::DrawProceduralIndirect(const rendercommand::DrawProceduralIndirect& command)
{
    DrawPasses passes;
    if (!PreparePasses("DrawProceduralIndirect", command.materialID, command.pass, passes))
        return;
    if (command.arguments != 0 && !IndirectArgumentsInside(command.arguments, command.argumentsOffset,
                                                           kDrawArgumentsSize, "DrawProceduralIndirect"))
        return;
    m_Device.SetWorldMatrixAndType(command.matrix, 1);
    ForEachAppliedPass(passes, command.sheet,
                       [&](std::uint32_t)
                       {
                           DrawProceduralIndirectNow(static_cast<GfxPrimitiveType>(command.topology),
                                                     command.arguments,
                                                     static_cast<std::uint32_t>(command.argumentsOffset));
                       });
}

// Each applied pass tells its instancing buffer through its programs: the instances of the
// command's sheet are drawn in pieces of the buffer's capacity; a pass without one draws nothing.
void RenderingCommandExecutor::DrawMeshInstanced(const rendercommand::DrawMeshInstanced& command)
{
    Mesh* mesh = Resolve<Mesh>(command.meshID);
    Material* material = Resolve<Material>(command.materialID);
    if (mesh == nullptr || material == nullptr)
        return;
    if (!material->GetEnableInstancing())
    {
        LogMessageOnce(
            FormatString("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it "
                         "doesn't enable instancing.",
                         material->GetName()),
            kLogModeError, material->GetInstanceID());
        return;
    }
    const ShaderPropertyStore* instances = m_Buffer.GetPropertySheet(command.sheet);
    DrawPasses passes;
    if (instances == nullptr || !PreparePasses("DrawMeshInstanced", command.materialID, command.pass, passes))
        return;
    if (mesh->GetSubMeshCount() == 0 || !mesh->UploadMeshData())
        return;
    static const int instancing = RegisterShaderKeyword(core::string("INSTANCING_ON", kMemTempAlloc));
    const ShaderKeywordSet keywords = m_Context.keywords;
    m_Context.keywords.Enable(instancing);
    MeshRenderingData data;
    data.Init(*mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
    for (int pass = passes.first; pass < passes.end; ++pass)
    {
        ShaderSubProgram* applied[kInstancingStageCount] = {};
        const int channels = passes.material->ApplyPass(m_Context, *passes.shader, passes.subShader, pass,
                                                        kApplyPassUseCache, applied);
        if (channels == -1)
            continue;
        const GpuProgramParameters* programs[kInstancingStageCount] = {};
        for (int stage = 0; stage < kInstancingStageCount; ++stage)
            programs[stage] = applied[stage] != nullptr ? &applied[stage]->GetParameters() : nullptr;
        m_Instancing.InitIfChanged(programs);
        const SharedMaterialData* materialData = passes.material->GetSharedMaterialData();
        m_Instancing.materialProperties = materialData != nullptr ? &materialData->properties : nullptr;
        InstancedGeometry geometry;
        if (m_Instancing.maxInstanceCount != 0 &&
            data.GetMeshBuffersAndRange(static_cast<std::uint32_t>(channels), command.subMesh, geometry.buffers,
                                        geometry.range))
            DrawInstancedWithPropertyArrays(m_Instancing, *instances, geometry, static_cast<std::uint32_t>(channels));
    }
    data.Release();
    m_Context.keywords = keywords;
}

void RenderingCommandExecutor::DrawMeshInstancedIndirect(
    const rendercommand::DrawMeshInstancedIndirect& command)
{
    Mesh* mesh = Resolve<Mesh>(command.meshID);
    DrawPasses passes;
    if (mesh == nullptr ||
        !PreparePasses("DrawMeshInstancedIndirect", command.materialID, command.pass, passes))
        return;
    if (!IndirectArgumentsInside(command.arguments, command.argumentsOffset, kDrawArgumentsSize + 4,
                                 "DrawMeshInstancedIndirect"))
        return;
    if (mesh->GetSubMeshCount() == 0 || !mesh->UploadMeshData())
        return;
    static const int proceduralInstancing =
        RegisterShaderKeyword(core::string("PROCEDURAL_INSTANCING_ON", kMemTempAlloc));
    const ShaderKeywordSet keywords = m_Context.keywords;
    m_Context.keywords.Enable(proceduralInstancing);
    MeshRenderingData data;
    data.Init(*mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
    ForEachAppliedPass(passes, command.sheet,
                       [&](std::uint32_t channels)
                       {
                           MeshBuffers buffers{};
                           DrawBuffersRange range{};
                           if (data.GetMeshBuffersAndRange(channels, command.subMesh, buffers, range))
                               m_Device.DrawBuffersIndirect(
                                   buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount,
                                   buffers.vertexDecl, channels, range.topology, command.arguments,
                                   static_cast<std::uint32_t>(command.argumentsOffset));
                       });
    data.Release();
    m_Context.keywords = keywords;
}

void RenderingCommandExecutor::SetRenderTargetMulti(const rendercommand::SetRenderTargetMulti& command)
{
    const int count = std::clamp(command.colorCount, 1, rendercommand::kMaxColorTargets);
    RenderSurface* colors[kMaxColorRenderTargets] = {};
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        const RenderTargetRef target{command.colorInstanceIDs[i], command.colorTypes[i],
                                     command.colorNames[i]};
        if (!ResolveTarget(target, "SetRenderTarget color buffer", textures[i]))
            return;
        textures[i] = RenderTexture::EnsureCreated(textures[i]);
        colors[i] = textures[i] != nullptr ? textures[i]->GetColorSurfaceHandle().object
                                           : m_Device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = nullptr;
    if (!ResolveTarget(command.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    depthTexture = RenderTexture::EnsureCreated(depthTexture);
    RenderSurface* depth = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle().object
                                                   : m_Device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveSurfaces(count, colors, depth, textures, command.mipLevel, command.cubeFace,
                                     command.depthSlice, 0);
    m_TargetsChanged = true;
}

void RenderingCommandExecutor::CopyTexture(const rendercommand::CopyTexture& command)
{
    Texture* source = nullptr;
    Texture* destination = nullptr;
    if (!ResolveTexture(command.source, "Copy source", source) ||
        !ResolveTexture(command.destination, "Copy destination", destination) || source == nullptr ||
        destination == nullptr)
        return;
    switch (command.mode)
    {
    case rendercommand::kCopyWhole:
        CopyTextureFull(source, destination);
        break;
    case rendercommand::kCopyElement:
        CopyTextureElementAllMips(source, command.sourceElement, destination, command.destinationElement);
        break;
    case rendercommand::kCopyElementAndMip:
        CopyTextureElement(source, command.sourceElement, command.sourceMip, destination,
                           command.destinationElement, command.destinationMip);
        break;
    case rendercommand::kCopyRegion:
        CopyTextureRegion(source, command.sourceElement, command.sourceMip, command.sourceX, command.sourceY,
                          command.sourceWidth, command.sourceHeight, destination, command.destinationElement,
                          command.destinationMip, command.destinationX, command.destinationY);
        break;
    default:
        break;
    }
}

void RenderingCommandExecutor::Blit(const rendercommand::Blit& command)
{
    Texture* source = nullptr;
    // A source that cannot be found leaves the blit without one.
    ResolveTexture(command.source, "Blit source", source);
    RenderTexture* destination = nullptr;
    if (!ResolveTarget(command.destination, "Blit destination", destination))
        return;
    const ImageBlitFunction blit = GetImageBlitFunction();
    if (blit == nullptr)
        return;
    const int depthSlice =
        command.destination.type == kRenderTargetTypeCurrentActive ? m_Device.GetActiveDepthSlice() : 0;
    Material* material = Resolve<Material>(command.materialID);
    m_TargetsChanged = true;
    if (material != nullptr)
    {
        m_Buffer.AcquireMaterialData(material);
        blit(m_Context, source, destination, depthSlice, material, command.pass, kBlitSetDestination, 0,
             Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        return;
    }
    if (Material* copy = DefaultBlitMaterial())
        blit(m_Context, source, destination, depthSlice, copy, 0, kBlitSetDestination, 0,
             Vector2f(command.scale[0], command.scale[1]), Vector2f(command.offset[0], command.offset[1]));
}

// A temporary got again under a name it already has replaces the older one, which goes back to the
// pool: lookups find the first entry, so the new texture would otherwise never be found.
void RenderingCommandExecutor::GetTemporaryRT(const rendercommand::GetTemporaryRT& command)
{
    RenderTextureDesc desc = command.desc;
    if (command.simpleArguments != 0)
        desc.vrUsage = 0;
    RenderTexture* texture = GetTempRenderTexture(desc);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(command.filterMode);
    dynamic_array<TempRTPair>& list = *m_Buffer.m_ActiveTempRTs;
    const int existing = m_Buffer.FindTempRTIndex(command.name);
    if (existing >= 0)
    {
        ReleaseTempRenderTexture(list[existing].texture);
        list[existing].texture = texture;
    }
    else
    {
        list.push_back(TempRTPair{command.name, texture});
    }
    m_Context.properties.SetTexture(FastTexturePropertyName(command.name), texture);
}

void RenderingCommandExecutor::ReleaseTemporaryRT(int name)
{
    dynamic_array<TempRTPair>& list = *m_Buffer.m_ActiveTempRTs;
    const int index = m_Buffer.FindTempRTIndex(name);
    if (index < 0)
        return;
    ReleaseTempRenderTexture(list[index].texture);
    list[index] = list[list.size() - 1];
    list.pop_back();
}

// Names tagged as built-ins go to the device's built-in values when the index is one of the table's;
// any other id (scripts pass arbitrary ones) is an ordinary property.
void RenderingCommandExecutor::SetGlobalVector(int name, const Vector4f& value)
{
    const int index = GetBuiltinParamIndex(name);
    if (GetBuiltinParamTag(name) == kBuiltinParamVectorTag && index < kBuiltinVectorParamCount)
    {
        BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
        values.vectors[index] = value;
        values.changed = 1;
        return;
    }
    m_Context.properties.SetVector(name, value, 0);
}

void RenderingCommandExecutor::SetGlobalMatrix(int name, const Matrix4x4f& value)
{
    const int index = GetBuiltinParamIndex(name);
    if (GetBuiltinParamTag(name) == kBuiltinParamMatrixTag && index < kBuiltinMatrixParamCount)
    {
        BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
        values.matrices[index] = value;
        values.changed = 1;
        return;
    }
    m_Context.properties.SetMatrix(name, value, 0);
}

void RenderingCommandExecutor::SetShadowSamplingMode(const rendercommand::SetShadowSamplingMode& command)
{
    RenderTexture* texture = nullptr;
    if (!ResolveTarget(command.shadowMap, "Shadowmap", texture) || texture == nullptr ||
        texture->GetDescriptor().colorFormat != kShadowMapFormat)
        return;
    m_ShadowMapID = texture->GetInstanceID();
    m_ShadowMapFilter = texture->GetSettings().m_FilterMode;
    texture->SetShadowSamplingMode(command.mode);
    if (command.mode == 1)
        texture->SetFilterMode(0);
}

void RenderingCommandExecutor::PluginCustomBlit(const rendercommand::IssuePluginCustomBlit& command)
{
    Texture* source = nullptr;
    RenderTexture* destination = nullptr;
    const RenderTargetRef sourceRef{command.sourceInstanceID, command.sourceType, command.sourceName};
    const RenderTargetRef destinationRef{command.destinationInstanceID, command.destinationType,
                                         command.destinationName};
    ResolveTexture(sourceRef, "Plugin Custom Blit Source", source);
    ResolveTarget(destinationRef, "Plugin Custom Blit Destination", destination);
    rendercommand::PluginCustomBlitParams params{};
    params.sourceTexture = source != nullptr ? source->GetTextureID() : 0;
    params.destinationSurface =
        destination != nullptr ? destination->GetColorSurfaceHandle().object : nullptr;
    params.command = command.command;
    params.commandParam = command.commandParam;
    params.commandFlags = command.commandFlags;
    m_Device.InvokeDeviceEventCallback(command.callback, &params);
}

// Executes the record of id at the position and moves past it; false for a record that cannot be
// read (its variable part reaches past the stream).
bool RenderingCommandExecutor::Execute(int id)
{
    using namespace rendercommand;
    const std::size_t used = m_Buffer.m_Used;
    m_Position = (m_Position + (IsRenderCommandPayload8Aligned(id) ? 7 : 3)) &
                 ~std::size_t{IsRenderCommandPayload8Aligned(id) ? 7u : 3u};
    if (m_Position + GetRenderCommandPayloadSize(id) > used)
        return false;
    switch (id)
    {
    case kRenderCommandDrawRenderer:
        DrawRenderer(Read<rendercommand::DrawRenderer>());
        break;
    case kRenderCommandDrawMesh:
        DrawMesh(Read<rendercommand::DrawMesh>());
        break;
    case kRenderCommandDrawProcedural:
        DrawProcedural(Read<rendercommand::DrawProcedural>());
        break;
    case kRenderCommandDrawProceduralIndirect:
        DrawProceduralIndirect(Read<rendercommand::DrawProceduralIndirect>());
        break;
    case kRenderCommandDrawMeshInstanced:
        DrawMeshInstanced(Read<rendercommand::DrawMeshInstanced>());
        break;
    case kRenderCommandDrawMeshInstancedIndirect:
        DrawMeshInstancedIndirect(Read<rendercommand::DrawMeshInstancedIndirect>());
        break;
    case kRenderCommandSetComputeParam:
    {
        const auto command = Read<SetComputeParam>();
        const std::size_t bytes = static_cast<std::size_t>(std::max(command.byteCount, 0));
        if (((m_Position + 3) & ~std::size_t{3}) + bytes > used)
            return false;
        const std::uint8_t* values = Skip(bytes);
        if (ComputeShader* shader = Resolve<ComputeShader>(command.shaderID))
            shader->SetValueParam(command.name, command.byteCount, values);
        break;
    }
    case kRenderCommandSetComputeTextureParam:
    {
        const auto command = Read<SetComputeTextureParam>();
        ComputeShader* shader = Resolve<ComputeShader>(command.shaderID);
        Texture* texture = nullptr;
        if (shader != nullptr && ResolveTexture(command.texture, "SetComputeTextureParam", texture) &&
            texture != nullptr)
            shader->SetTextureParam(static_cast<std::uint32_t>(command.kernel), command.name,
                                    texture->GetTextureID(), texture->GetDimension());
        break;
    }
    case kRenderCommandSetComputeBufferParam:
    {
        const auto command = Read<SetComputeBufferParam>();
        if (ComputeShader* shader = Resolve<ComputeShader>(command.shaderID))
            shader->SetBufferParam(static_cast<std::uint32_t>(command.kernel), command.name, command.buffer);
        break;
    }
    case kRenderCommandDispatchCompute:
    {
        const auto command = Read<DispatchCompute>();
        ComputeShader* shader = Resolve<ComputeShader>(command.shaderID);
        if (shader == nullptr)
            break;
        const auto kernel = static_cast<std::uint32_t>(command.kernel);
        if (command.arguments == 0)
            shader->Dispatch(kernel, static_cast<std::uint32_t>(command.groupsX),
                             static_cast<std::uint32_t>(command.groupsY),
                             static_cast<std::uint32_t>(command.groupsZ));
        else if (IndirectArgumentsInside(command.arguments, command.argumentsOffset, kDispatchArgumentsSize,
                                         "DispatchCompute"))
            shader->DispatchIndirect(kernel, command.arguments,
                                     static_cast<std::uint32_t>(command.argumentsOffset));
        break;
    }
    case kRenderCommandCopyCounterValue:
    {
        const auto command = Read<CopyCounterValue>();
        ComputeBuffer::CopyCount(ComputeBuffer::FindLive(command.source),
                                 ComputeBuffer::FindLive(command.destination),
                                 static_cast<std::uint32_t>(command.destinationOffset));
        break;
    }
    case kRenderCommandSetRenderTarget:
    {
        const auto command = Read<rendercommand::SetRenderTarget>();
        RenderTexture* texture = nullptr;
        if (ResolveTarget(command.target, "SetRenderTarget", texture))
        {
            RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
            m_TargetsChanged = true;
        }
        break;
    }
    case kRenderCommandSetRenderTargetMulti:
        SetRenderTargetMulti(Read<rendercommand::SetRenderTargetMulti>());
        break;
    case kRenderCommandSetViewport:
    {
        const auto command = Read<rendercommand::SetViewport>();
        m_Device.SetViewport(RectInt{command.x, command.y, command.width, command.height});
        break;
    }
    case kRenderCommandCopyTexture:
        CopyTexture(Read<rendercommand::CopyTexture>());
        break;
    case kRenderCommandBlit:
        Blit(Read<rendercommand::Blit>());
        break;
    case kRenderCommandClearRenderTarget:
    {
        const auto command = Read<ClearRenderTarget>();
        GraphicsHelper::Clear(
            static_cast<std::uint32_t>(command.flags),
            ColorRGBAf(command.color[0], command.color[1], command.color[2], command.color[3]),
            command.stencil, m_Context, command.depth);
        break;
    }
    case kRenderCommandGetTemporaryRT:
        GetTemporaryRT(Read<rendercommand::GetTemporaryRT>());
        break;
    case kRenderCommandReleaseTemporaryRT:
        ReleaseTemporaryRT(Read<rendercommand::ReleaseTemporaryRT>().name);
        break;
    case kRenderCommandSetGlobalFloat:
    {
        const auto command = Read<SetGlobalFloat>();
        m_Context.properties.SetFloat(command.name, 0, command.value);
        break;
    }
    case kRenderCommandSetGlobalVector:
    {
        const auto command = Read<rendercommand::SetGlobalVector>();
        SetGlobalVector(command.name,
                        Vector4f(command.value[0], command.value[1], command.value[2], command.value[3]));
        break;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        const auto command = Read<rendercommand::SetGlobalMatrix>();
        SetGlobalMatrix(command.name, command.value);
        break;
    }
    case kRenderCommandSetGlobalTexture:
    {
        const auto command = Read<rendercommand::SetGlobalTexture>();
        Texture* texture = nullptr;
        if (ResolveTexture(command.texture, "SetGlobalTexture", texture))
            m_Context.properties.SetTexture(FastTexturePropertyName(command.name), texture);
        break;
    }
    case kRenderCommandSetGlobalBuffer:
    {
        const auto command = Read<SetGlobalBuffer>();
        m_Context.properties.SetBuffer(command.name, command.buffer, 0);
        break;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const auto command = Read<SetGlobalArray>();
        const int kind = id - kRenderCommandSetGlobalFloatArray;
        static const std::size_t kElementSizes[3] = {4, 16, 64};
        const std::size_t bytes = static_cast<std::size_t>(std::max(command.count, 0)) * kElementSizes[kind];
        if (((m_Position + 3) & ~std::size_t{3}) + bytes > used)
            return false;
        const std::uint8_t* values = Skip(bytes);
        if (command.count > 0)
            m_Context.properties.SetArray(command.name, static_cast<ShaderPropertyKind>(kind), values,
                                          command.count);
        break;
    }
    case kRenderCommandSetShaderKeyword:
    {
        const auto command = Read<SetShaderKeyword>();
        if (command.enable != 0)
            m_Context.keywords.Enable(command.keyword);
        else
            m_Context.keywords.Disable(command.keyword);
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        const auto command = Read<SetViewProjectionMatrices>();
        if (command.hasProjection != 0)
        {
            m_Device.SetProjectionMatrix(command.projection);
            if (command.hasView != 0)
                m_Device.SetViewMatrix(command.view);
            else
                m_Device.UpdateViewProjectionMatrix();
        }
        else if (command.hasView != 0)
        {
            m_Device.SetViewMatrix(command.view);
        }
        break;
    }
    case kRenderCommandSetGlobalDepthBias:
    {
        const auto command = Read<SetGlobalDepthBias>();
        m_Device.SetUserDepthBias(command.bias, command.slopeBias);
        break;
    }
    case kRenderCommandSetShadowSamplingMode:
        SetShadowSamplingMode(Read<rendercommand::SetShadowSamplingMode>());
        break;
    case kRenderCommandIssuePluginEvent:
    {
        const auto command = Read<IssuePluginEvent>();
        m_Device.IssuePluginEventWithCallback(command.callback, command.eventID);
        break;
    }
    case kRenderCommandReserved32:
    case kRenderCommandReserved33:
        Read<Reserved>();
        break;
    case kRenderCommandIssuePluginEventAndData:
    {
        const auto command = Read<IssuePluginEventAndData>();
        m_Device.IssuePluginEventAndData(command.callback, command.eventID, command.data, 0);
        break;
    }
    case kRenderCommandIssuePluginCustomBlit:
        PluginCustomBlit(Read<rendercommand::IssuePluginCustomBlit>());
        break;
    default:
        return false;
    }
    return true;
}
