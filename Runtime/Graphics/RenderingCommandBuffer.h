#pragma once
// RenderingCommandBuffer: rendering commands that scripts record once and the engine replays later
// (at a camera's or light's event, on a script's request, or from the scriptable render loop).
// Recording never touches the device: every command is appended to one packed byte stream
// (RenderingCommandBufferCommands.h), objects are named by instance ID and resolved only when the
// stream is executed, and property blocks are copied when recorded. Not an engine object: it is
// reference counted, and its holders (the script wrapper, the cameras' event lists) each hold one
// reference. Main thread; a buffer must not be recorded into while it executes.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/RenderingCommandBufferCommands.h"

class ComputeBuffer;
class ComputeShader;
class Material;
class Mesh;
class Object;
class RenderTexture;
class ShaderPropertyStore;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

struct TempRTPair
{
    std::int32_t nameID;
    RenderTexture* texture;
};

// What the caller of an execution knows of the camera now rendering: its built-in render textures
// by BuiltinRenderTextureType (entry 2 null when it renders to the back buffer). Without a camera
// every entry is null; the camera module fills one when it runs a camera's event lists.
struct CommandBufferCameraTargets
{
    RenderTexture* builtin[kBuiltinRenderTextureTypeCount] = {};
};

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(MemLabelIdentifier label);
    // The owner's copy of its event lists: the stream, draw count, name and property sheets (one
    // more reference each); no temporaries, material references or active list.
    RenderingCommandBuffer(const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // A new buffer with label (reference count 1); null when memory runs out.
    static RenderingCommandBuffer* Create(MemLabelIdentifier label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the buffer and frees it with its label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // No commands and no property sheets; the name, temporaries and material references stay.
    void Clear();

    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    std::size_t GetSizeInBytes() const { return m_Used; }
    const std::uint8_t* GetStreamData() const { return m_Data; }
    std::size_t GetStreamCapacity() const { return m_Capacity; }
    std::uint32_t GetDrawCount() const { return m_DrawCount; }
    int GetPropertySheetCount() const { return static_cast<int>(m_PropertySheets.size()); }
    ShaderPropertyStore* GetPropertySheet(int index) const;

    // Recorders: each appends one record; objects are taken as pointers, null stored as ID 0.
    // The renderer is any renderer component (the renderers sit above this library).
    void AddDrawRenderer(Object* renderer, Material* material, int subMesh, int pass);
    void AddDrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material, int subMesh, int pass,
                     const ShaderPropertyStore* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, Material* material, int pass, int topology,
                           int vertexCount, int instanceCount, const ShaderPropertyStore* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int pass, int topology,
                                   std::uint32_t arguments, int argumentsOffset,
                                   const ShaderPropertyStore* properties);
    void AddDrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int pass,
                              const Matrix4x4f* matrices, int count, const ShaderPropertyStore* properties);
    void AddDrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material, int pass,
                                      std::uint32_t arguments, int argumentsOffset,
                                      const ShaderPropertyStore* properties);
    void AddSetComputeParam(ComputeShader* shader, int name, const void* values, int byteCount);
    void AddSetComputeTextureParam(ComputeShader* shader, int kernel, int name,
                                   const RenderTargetRef& texture);
    void AddSetComputeBufferParam(ComputeShader* shader, int kernel, int name, std::uint32_t buffer);
    void AddDispatchCompute(ComputeShader* shader, int kernel, int x, int y, int z);
    void AddDispatchComputeIndirect(ComputeShader* shader, int kernel, std::uint32_t arguments,
                                    int argumentsOffset);
    void AddCopyCounterValue(std::uint32_t source, std::uint32_t destination, int destinationOffset);
    void AddSetRenderTarget(const RenderTargetRef& target, int mipLevel, int cubeFace, int depthSlice);
    // count 1..8; any other count logs "Invalid color buffer count for SetRenderTarget" and records
    // nothing.
    void AddSetRenderTargetMulti(int count, const RenderTargetRef* colors, const RenderTargetRef& depth,
                                 int mipLevel, int cubeFace, int depthSlice);
    void AddSetViewport(int x, int y, int width, int height);
    void AddCopyTexture(const rendercommand::CopyTexture& copy);
    void AddBlit(const RenderTargetRef& source, const RenderTargetRef& destination, Material* material,
                 int pass, const float scale[2], const float offset[2]);
    void AddClearRenderTarget(bool clearDepth, bool clearColor, const float color[4], float depth);
    void AddGetTemporaryRT(int name, const RenderTextureDesc& desc, int filterMode);
    void AddGetTemporaryRTSimple(int name, int width, int height, int depthBits, int filterMode,
                                 int colorFormat, int readWrite, int antiAliasing, bool randomWrite,
                                 int memorylessMode);
    void AddGetTemporaryRTArray(int name, int width, int height, int slices, int depthBits, int filterMode,
                                int colorFormat, int readWrite, int antiAliasing, bool randomWrite);
    void AddReleaseTemporaryRT(int name);
    void AddSetGlobalFloat(int name, float value);
    void AddSetGlobalVector(int name, const float value[4]);
    void AddSetGlobalMatrix(int name, const Matrix4x4f& value);
    void AddSetGlobalTexture(int name, const RenderTargetRef& texture);
    void AddSetGlobalBuffer(int name, std::uint32_t buffer);
    // kind 0 float, 1 vector, 2 matrix.
    void AddSetGlobalArray(int name, int kind, const void* values, int count);
    void AddSetShaderKeyword(int keyword, bool enable);
    void AddSetViewProjectionMatrices(const Matrix4x4f* view, const Matrix4x4f* projection);
    void AddSetGlobalDepthBias(float bias, float slopeBias);
    void AddSetShadowSamplingMode(const RenderTargetRef& shadowMap, int mode);
    void AddIssuePluginEvent(rendercommand::PluginEventCallbackPointer callback, int eventID);
    void AddIssuePluginEventAndData(rendercommand::PluginEventAndDataCallbackPointer callback, int eventID,
                                    void* data);
    void AddIssuePluginCustomBlit(rendercommand::PluginEventAndDataCallbackPointer callback,
                                  std::uint32_t command, const RenderTargetRef& source,
                                  const RenderTargetRef& destination, std::uint32_t commandParam,
                                  std::uint32_t commandFlags);

    // Replays the stream on the calling thread's device with context (its stateFlag is 1 for the
    // run). flags bit 0 (kExecuteKeepState) leaves the targets, matrices and depth bias the stream
    // set; otherwise they are put back. temporaries, when given, is the list the stream's
    // temporaries live in (the scriptable render loop shares one), else the buffer's own.
    enum ExecuteFlags : int
    {
        kExecuteKeepState = 1,
    };
    void ExecuteCommandBuffer(ShaderPassContext& context, const CommandBufferCameraTargets& camera, int flags,
                              dynamic_array<TempRTPair>* temporaries);
    // Gives the own temporaries back to the pool and drops the material references of the last run.
    void ReleaseTemporaryResources();
    // Gives every texture of a list back to the pool and frees the list.
    static void ReleaseTempRTList(dynamic_array<TempRTPair>& list);

    // Temporary lookups; while no list is active they log and find nothing.
    const TempRTPair* FindTempRTPair(int name) const;
    RenderTexture* FindTempRT(int name) const;
    int FindTempRTIndex(int name) const;

    // The execution-time resolution of a reference: texture is preset by the caller (the
    // instance-ID object, or null); false when a built-in or temporary it names is missing.
    bool LookupRenderTarget(int type, int name, const char* context, RenderTexture*& texture) const;
    // The reference's object (by instance ID, loaded when needed), else what LookupRenderTarget leaves.
    Texture* ResolveRenderTarget(const RenderTargetRef& target, const char* context, bool& found) const;
    // A reference on the material's runtime block, released after the run; null for no material.
    SharedMaterialData* AcquireMaterialData(Material* material);

private:
    friend class RenderingCommandExecutor;

    // Appends the id and a payload of size bytes (aligned to 4, or to 8), plus extraBytes right
    // behind it; the payload's address, or null when memory runs out.
    std::uint8_t* AppendRecord(int id, const void* payload, std::size_t size, const void* extra = nullptr,
                               std::size_t extraBytes = 0);
    template <class Payload>
    void Append(int id, const Payload& payload)
    {
        AppendRecord(id, &payload, sizeof(Payload));
    }
    bool Reserve(std::size_t end);
    // The copy of the block as a new sheet, its index; -1 without a block.
    int AddPropertySheetCopy(const ShaderPropertyStore* properties);
    int AddPropertySheet(ShaderPropertyStore* sheet);
    void ReleasePropertySheets();
    void ReleaseMaterialRefs();

    MemLabelIdentifier m_Label;
    std::atomic<int> m_RefCount{1};
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Capacity = 0;
    std::size_t m_Used = 0;
    std::size_t m_GrowthStep = 8192;
    std::uint32_t m_DrawCount = 0;
    dynamic_array<ShaderPropertyStore*> m_PropertySheets;
    dynamic_array<SharedMaterialData*> m_MaterialRefs;
    RenderTexture* m_BuiltinRTs[kBuiltinRenderTextureTypeCount] = {};
    dynamic_array<TempRTPair> m_TempRTs;
    dynamic_array<TempRTPair>* m_ActiveTempRTs = nullptr;
    core::string m_Name;
};
