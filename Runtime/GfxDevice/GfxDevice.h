#pragma once
// GfxDevice: the one interface through which the engine reaches the GPU. Exactly one device is
// the process's main device (GfxDeviceRegistry.h); the null device (NullGfxDevice.h) draws
// nothing, the OpenGL device (opengles/GfxDeviceGLES.h) draws through an OpenGL core or ES context.
//
// The operations are declared in one fixed order that every device keeps; a device class appends
// its own after them. Operations without a base body must be supplied by every device; the others
// say what the base does. A device is used by one thread at a time, the thread that owns it
// (AcquireThreadOwnership and ReleaseThreadOwnership move that ownership); texture and compute
// buffer identifiers may be created on any thread. Nothing here throws: creation returns null, a
// null handle or a surface with its failed flag, state setters return nothing.
//
// Every device shares the base state below: the built-in shader parameter values with the
// transform matrices, the device state that SaveStateBlock copies, render-surface records and the
// back-buffer surfaces, frame statistics, asynchronous render jobs, default-value vertex buffers
// and the list of live buffers.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ComputeShaderData.h"
#include "Runtime/GfxDevice/DynamicBatcher.h"
#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

class GfxDevice;
class GfxThreadableDevice;
class GfxDeviceClient;
class JobBatchDispatcher;
// The platform's OpenGL context record (window and context); other devices never see one.
class GLContext;
// Types of the subsystems that call the device: property blocks of materials, images, the mesh and
// texture data blocks, shader sub-programs, skinning records, display lists, dynamic geometry,
// geometry jobs and compute reflection. The device only passes them on.
class ShaderPropertyStore;
class ImageReference;
class SharedMeshData;
class SharedTextureData;
class ShaderSubProgram;
class VertexData;
class GfxDisplayList;
class DynamicGeometryBuffer;
struct DynamicGeometryChunk;
struct GeometryJobRequest;
struct GpuProgramState;
struct GpuSkinningInfo;
struct SkinMeshJobInfo;
struct AsyncUploadRequest;
class GfxDevice;
// The asynchronous upload's steps on a device, installed by the texture layer at start-up.
using AsyncResourceUploadFunction = void (*)(GfxDevice& device, int timeSliceMs, int bufferSizeMB,
                                             TextureID stopTextureID);
using SyncAsyncResourceUploadFunction = void (*)(GfxDevice& device, TextureID texture, AsyncUploadRequest* request,
                                                 std::int32_t counter, int bufferSizeMB);
// Null functions uninstall.
void SetAsyncResourceUploadFunctions(AsyncResourceUploadFunction upload, SyncAsyncResourceUploadFunction sync);

using PluginEventAndDataCallback = void (*)(int eventID, void* data);
using PluginEventCallback = void (*)(int eventID);

// A device object shared by reference count: the last GfxDevice::ReleaseRefCountedObject destroys
// it and frees it with the label it was made with.
class GfxRefCountedObject
{
public:
    explicit GfxRefCountedObject(MemLabelIdentifier label) : m_Label(label), m_RefCount(1) {}
    virtual ~GfxRefCountedObject() = default;
    GfxRefCountedObject(const GfxRefCountedObject&) = delete;
    GfxRefCountedObject& operator=(const GfxRefCountedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    friend class GfxDevice;
    friend void ReleaseGfxRefCountedObject(GfxRefCountedObject* object);
    MemLabelIdentifier m_Label;
    std::atomic<int> m_RefCount;
};

// Drops one reference; the last destroys the object (null is ignored). What
// GfxDevice::ReleaseRefCountedObject does, for device parts that drop references in order with
// their own work.
void ReleaseGfxRefCountedObject(GfxRefCountedObject* object);

// One render job of GfxDevice::ExecuteAsync: the device it renders with is set before the job
// runs, Complete runs after it.
class GfxAsyncCommand
{
public:
    virtual ~GfxAsyncCommand() = default;
    virtual void Complete() {}
    GfxDevice* device = nullptr;
};
using GfxAsyncCommandFunc = void (*)(GfxAsyncCommand* command, void* userData);

// The tile size a sparse texture was created with.
struct SparseTextureInfo
{
    int tileWidth;
    int tileHeight;
};

// A device's compute program and constant buffers; null objects when none.
struct ComputeProgramHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};
struct ComputeConstantBufferHandle
{
    void* object = nullptr;
};

// The device state that SaveStateBlock copies, in one block (exchanged only between devices of the
// same process). stateChanged is set by every base setter of device state; devices read and clear
// it.
struct GfxDeviceState
{
    BuiltinShaderParamValues builtinParams;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionAsPassed;
    Matrix4x4f worldViewMatrix;
    bool worldViewDirty;
    bool insideFrame;
    int activeCubemapFace; // -1 = none
    int activeMipLevel;
    int activeDepthSlice;
    int stereoEyeIndex;
    int activeStereoEye;
    bool invertProjection;
    bool userBackfaceInversion;
    int forcedCullMode; // -1 = none
    float userDepthBias;
    float userSlopeDepthBias;
    Vector2f stereoScale;
    Vector2f stereoOffset;
    bool stateChanged;
};

// Bits of the matrices changed since the device last applied its built-in matrices.
enum GfxMatrixChangeBits : std::uint32_t
{
    kGfxViewMatrixChanged = 1,
    kGfxProjectionMatrixChanged = 2,
};

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelIdentifier label);
    // Ends the device's shared bookkeeping; concrete devices release their default buffers and
    // own objects first.
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached piece of API state, so the next draw applies all state again; the base
    // clears the backface inversion and the forced cull mode.
    virtual void InvalidateState();
    // Bracket a native plugin's render callback on the device's thread: the plugin may change API
    // state behind the device, so both forget the cached state.
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    // The device's API level; for OpenGL its context level (GLContextLevel.h), 0 otherwise.
    virtual int GetContextLevel() const { return 0; }
    // Makes the graphics tier current (kept in the capabilities).
    virtual void SetActiveTier(int tier);
    // How many frames the CPU may run ahead of the GPU (-1 = the driver's default).
    virtual void SetMaxQueuedFrames(int frames) { m_MaxQueuedFrames = frames; }
    // Clears the active render targets: flags are GfxClearFlags.
    virtual void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    // Renders upside down: flips the device projection (row 1) once per change of the flag.
    virtual void SetInvertProjectionMatrix(bool invert);
    // Orders earlier draws' writes into the current target before later draws that blend with them.
    virtual void RenderTargetBarrier() {}
    // How many parallel render jobs to split work into: the job workers with graphics jobs, else 1.
    virtual int GetRenderJobCount(int itemCount, int flags) const;
    virtual int GetMinRenderJobItems() const { return 128; }

    // The device object of a render-state descriptor: equal descriptors give the same object, which
    // the device owns. A device without API state objects of its own keeps one per descriptor.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) { return m_States.Get(state); }
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) { return m_States.Get(state); }
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state)
    {
        return m_States.Get(state);
    }
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) { return m_States.Get(state); }
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    // The device adds the user depth bias and the forced cull mode on top of the state.
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // Bits render loops OR into every stencil reference they pass.
    virtual void SetStencilRefBits(int bits) { m_StencilRefBits = bits; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // The effective front face is this flag XOR the odd-negative-scale flag.
    virtual void SetInvertCulling(bool invert) = 0;
    // Overrides the cull mode of every raster state until reset (-1).
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() = 0;

    // Transforms. The base keeps the world, view and projection matrices, the view-projection and
    // the device form of the projection in the built-in parameter values.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& world, int transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& world);
    virtual void SetViewMatrix(const Matrix4x4f& view);
    virtual void SetProjectionMatrix(const Matrix4x4f& projection);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_State.worldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_State.builtinParams.matrices[kShaderMatView]; }
    // The projection exactly as last passed to SetProjectionMatrix.
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_State.projectionAsPassed; }
    // The projection in the form sent to the GPU.
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const
    {
        return m_State.builtinParams.matrices[kShaderMatProjection];
    }
    // Converts a projection into device form in place: unchanged for OpenGL's clip space; else row
    // 1 negated when inverting, then clip depth -w..w mapped to 0..w (w..0 with reversed depth).
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool glStyleClipSpace, bool invertY) const;
    virtual void SetOddNegativeScale(bool oddNegativeScale) = 0;

    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    // Sets the scissor rectangle and enables the scissor test.
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // Shader inputs. Stages are ShaderStage values.
    virtual void SetTextures(int stage, int count, const TextureBinding* textures) = 0;
    virtual void SetSamplers(int /*stage*/, int /*count*/, const SamplerBinding* /*samplers*/) {}
    // Applies sampling settings to a texture, creating its device record if missing.
    virtual void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) = 0;
    // Per-draw constants for the bound programs; the device keeps no reference to the block.
    virtual void SetShaderPropertiesCopied(const ShaderPropertyStore& properties) = 0;
    // The same for a reference-counted block the device may keep.
    virtual void SetShaderPropertiesShared(const ShaderPropertyStore& properties)
    {
        SetShaderPropertiesCopied(properties);
    }
    // The device program of a shader variant, or null when it cannot be made; the base decides by
    // the program type and the real device's renderer (CreateDeviceGpuProgram).
    virtual GpuProgram* CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output);
    // Binds the programs of every stage; only the threaded client implements it.
    virtual void SetShadersMainThread(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                                      const ShaderPropertyStore* globalProperties) = 0;
    // Whether a GPU program is bound for the stage.
    virtual bool IsShaderActive(int stage) const = 0;
    // Destroys a shader sub-program and its GPU program on the device's thread, then frees it.
    virtual void DestroySubProgram(ShaderSubProgram* subProgram) = 0;
    // Deletes a program of this device (label GfxDevice); null is ignored.
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(int /*id*/, int /*size*/, const void* /*data*/) {}

    // Buffers. Every device registers the buffers it creates and unregisters those it deletes.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) = 0;
    // Replaces the whole contents (the buffer's own size).
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) = 0;
    // A CPU pointer for writing the range, or null (callers then skip writing).
    virtual void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    // The input layout of a key: one declaration per distinct key, owned by the device.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key);
    virtual void DrawBuffers(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/, int /*streamCount*/,
                             const DrawBuffersRange* /*ranges*/, int /*rangeCount*/,
                             VertexDeclaration* /*declaration*/, std::uint32_t /*channelMask*/)
    {
    }
    virtual void DrawBuffersIndirect(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/,
                                     int /*streamCount*/, VertexDeclaration* /*declaration*/,
                                     std::uint32_t /*channelMask*/, int /*topology*/, ComputeBufferID /*arguments*/,
                                     std::uint32_t /*argumentsOffset*/)
    {
    }
    // Geometry jobs into the callers' buffers and into the dynamic geometry buffer, run by the
    // device's geometry-job manager (GeometryJobManager.h).
    virtual void ScheduleGeometryJobs(GeometryJobFunc jobFunc, GeometryJobRequest* requests, int count)
    {
        m_GeometryJobs.ScheduleGeometryJobs(*this, jobFunc, requests, count);
    }
    virtual JobFence ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, DynamicGeometryCombineFunc combine,
                                                 DynamicGeometryFinishFunc finish, void* jobData, std::uint32_t count,
                                                 int topology, DynamicGeometryChunk* chunk)
    {
        return m_GeometryJobs.ScheduleDynamicGeometryJobs(*this, jobFunc, combine, finish, jobData, count, topology,
                                                          chunk);
    }
    virtual void EndGeometryJob(std::uint32_t fence) { m_GeometryJobs.EndGeometryJob(*this, fence); }
    virtual void EndAllGeometryJobs() { m_GeometryJobs.EndAllGeometryJobs(*this); }
    // Waits for every job ExecuteAsync started, then flushes the vertex declarations when graphics
    // jobs are on.
    virtual void SyncAsyncExecuteJobs();
    // The device's own dynamic batching of small meshes into its dynamic geometry buffer
    // (DynamicBatcher.h); a device without a buffer batches nothing. The vertex transform takes
    // the flags (VertexTransformFlags); transformExtra has no use in this build.
    virtual void BeginDynamicBatching(std::uint32_t channelMask, std::uint32_t availableChannelMask,
                                      std::uint32_t stride, VertexDeclaration* declaration, std::uint32_t maxVertices,
                                      std::uint32_t maxIndices, int topology)
    {
        m_DynamicBatcher.Begin(channelMask, availableChannelMask, stride, declaration, maxVertices, maxIndices,
                               topology);
    }
    virtual void DynamicBatchMesh(const Matrix4x4f& world, const VertexData& vertices, std::uint32_t firstVertex,
                                  std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                                  std::uint32_t transformFlags, int /*transformExtra*/)
    {
        m_DynamicBatcher.AddMesh(world, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
    }
    virtual void EndDynamicBatching(int transformType) { m_DynamicBatcher.End(transformType); }
    // One shader pass application, counted in the frame statistics.
    virtual void AddSetPassCall() { ++m_FrameStats.setPassCalls; }
    // Drop one reference of data handed to the device; the last one frees it.
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseRefCountedObject(GfxRefCountedObject* object);

    // GPU skinning; a device without it gives no record.
    virtual GpuSkinningInfo* CreateGpuSkinningInfo() { return nullptr; }
    virtual void DeleteGpuSkinningInfo(GpuSkinningInfo* /*info*/) {}
    virtual void UpdateSkinBonePoses(GpuSkinningInfo* /*info*/, SkinMeshJobInfo* /*job*/) {}
    virtual void SkinOnGPU(const VertexStreamSource& /*source*/, GfxBuffer* /*skinStream*/, GpuSkinningInfo* /*info*/,
                           GfxBuffer* /*destination*/, int /*vertexCount*/, int /*bonesPerVertex*/,
                           std::uint32_t /*channelMask*/, bool /*flushNow*/)
    {
    }

    // Render surfaces. Creation never returns null: a surface whose API object could not be made
    // carries kRenderSurfaceFailed. Back-buffer surfaces are never destroyed.
    virtual RenderSurface* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                    int depth, int dimension, int format,
                                                    std::uint32_t createFlags);
    virtual RenderSurface* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                    int depth, int dimension, int depthFormat,
                                                    std::uint32_t createFlags);
    // Destroys a surface that is not a back-buffer surface (after the async render jobs) and clears
    // the handle.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& handle);
    virtual void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurface* /*color*/, RenderSurface* /*depth*/) {}
    // The surface's contents need not be kept for its next use.
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void ResetActiveTargetsClearedFlag() {}
    virtual void ResetSurfaceClearedFlag(RenderSurface* /*surface*/) {}
    virtual RenderSurface* GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurface* GetActiveRenderDepthSurface() = 0;
    virtual int GetActiveRenderTargetCount() = 0;
    // Fills the bound colour surfaces and the depth surface; returns the colour count.
    virtual int GetActiveRenderTargets(RenderSurface** colors, RenderSurface** depth);
    virtual int GetActiveRenderTargetWidth();
    virtual int GetActiveRenderTargetHeight();
    virtual bool IsRenderingToBackBuffer();
    virtual RenderSurface* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurface* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    // Copies both descriptions into the device's own back-buffer surfaces and marks them so.
    virtual void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth);
    // The byte size of this device's surface records.
    virtual std::size_t GetRenderSurfaceSize(bool color) const = 0;
    // A zeroed record of that size (label GfxDevice), samples 1, the colour flag as asked.
    virtual RenderSurface* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurface* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) = 0;
    // Hints about pooled temporary render textures released and handed out again.
    virtual void HintColorSurfaceReleased(RenderSurface* /*surface*/, bool /*discard*/) {}
    virtual void HintDepthSurfaceReleased(RenderSurface* /*surface*/, bool /*discard*/) {}
    virtual void HintColorSurfaceReused(RenderSurface* /*surface*/, int /*first*/, int /*second*/,
                                        std::uint8_t /*flags*/, float /*value*/)
    {
    }
    virtual void HintDepthSurfaceReused(RenderSurface* /*surface*/, int /*which*/, int /*first*/, int /*second*/,
                                        std::uint8_t /*flags*/, float /*value*/)
    {
    }
    virtual void DestroyRenderSurfacePlatform(RenderSurface* surface) = 0;
    // Copies the whole record, as many bytes as this device's records of the source's kind have.
    virtual void CopyRenderSurfaceDesc(RenderSurface* dst, const RenderSurface* src);
    // Makes the surface's texture reachable under the id.
    virtual void RegisterRenderSurfaceTexture(RenderSurface* /*surface*/, TextureID /*textureID*/) {}
    // Both sides within the capabilities' render-texture limit.
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void SetSurfaceMSAAFlags(RenderSurface* /*surface*/, int /*flags*/) {}

    // Texture and compute-buffer identifiers: from process-wide counters, any thread, never reused
    // (the first texture id is 11, the first compute-buffer id 1). Giving one back does nothing.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID /*texture*/) {}
    // Maps an API texture made outside the device to an id.
    virtual void RegisterNativeTexture(TextureID /*texture*/, std::intptr_t /*nativeTexture*/, int /*dimension*/) {}
    virtual void UnregisterNativeTexture(TextureID /*texture*/) {}
    virtual void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                                 int width, int height, int format, int mipCount, std::uint32_t uploadFlags,
                                 int usageMode) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size, int mipLevel,
                                        int x, int y, int width, int height, int format) = 0;
    virtual void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size,
                                   std::size_t faceDataSize, int width, int format, int mipCount,
                                   std::uint32_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width,
                                 int height, int depth, int format, int mipCount, std::uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID /*texture*/, const std::uint8_t* /*data*/, std::size_t /*elementSize*/,
                                      int /*width*/, int /*height*/, int /*elementCount*/, int /*format*/,
                                      int /*mipCount*/, std::uint32_t /*uploadFlags*/)
    {
    }
    virtual void UploadTextureCubeArray(TextureID /*texture*/, const std::uint8_t* /*data*/,
                                        std::size_t /*elementSize*/, int /*width*/, int /*cubeCount*/, int /*format*/,
                                        int /*mipCount*/, std::uint32_t /*uploadFlags*/)
    {
    }
    virtual void GenerateRenderSurfaceMips(RenderSurfaceHandle /*surface*/) {}
    virtual void CopyTexture(TextureID /*source*/, TextureID /*destination*/) {}
    virtual void CopyTextureElement(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/,
                                    int /*sourceMipCount*/, TextureID /*destination*/, int /*destinationElement*/,
                                    int /*destinationMip*/, int /*destinationMipCount*/)
    {
    }
    virtual void CopyTextureRegion(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/, int /*x*/,
                                   int /*y*/, int /*width*/, int /*height*/, TextureID /*destination*/,
                                   int /*destinationElement*/, int /*destinationMip*/, int /*destinationX*/,
                                   int /*destinationY*/)
    {
    }
    virtual SparseTextureInfo CreateSparseTexture(TextureID /*texture*/, int /*width*/, int /*height*/,
                                                  int /*format*/, int /*mipCount*/)
    {
        return SparseTextureInfo{1, 1};
    }
    // Loads one tile (null data unloads it).
    virtual void UploadSparseTextureTile(TextureID /*texture*/, int /*tileX*/, int /*tileY*/, int /*mipLevel*/,
                                         const std::uint8_t* /*data*/, std::size_t /*size*/, int /*rowPitch*/)
    {
    }

    // Frames: BeginFrame, the draws, EndFrame, then PresentFrame shows the back buffer when the
    // present override allows (0 only a rendered frame, 1 always, other values never).
    virtual int GetPresentOverride() = 0;
    // Makes vertex declarations created since the last flush visible to lock-free lookups.
    virtual void FlushVertexDeclarationCache() {}
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameForDisplay(int /*displayIndex*/) { PresentFrame(); }
    // Starts a new frame of the dynamic geometry buffer (NewFrame); nothing without one.
    virtual void AdvanceDynamicGeometryBufferFrame(unsigned frameIndex);
    // False while the device is lost; the caller then asks HandleInvalidState and skips the
    // frame when that returns false.
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    // A hook for the device that renders; the threaded client passes it on unrecorded.
    virtual void RenderThreadHook(int /*argument*/) {}
    // Submits queued GPU work without waiting.
    virtual void Flush() {}
    // Waits until the GPU has finished all work.
    virtual void FinishRendering() = 0;
    // Numbered points in the command stream of the threaded client.
    virtual std::uint32_t InsertCPUFence() { return 0; }
    virtual std::uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(std::uint32_t /*fence*/) {}
    // The device as one that may run on the graphics worker thread; null for the others.
    virtual GfxThreadableDevice* AsThreadableDevice() { return nullptr; }
    // The device as the threaded client (display lists play only through it); null otherwise.
    virtual GfxDeviceClient* AsDeviceClient() { return nullptr; }
    // Makes the device usable on the calling thread and gives it back; false when it could not.
    virtual bool AcquireThreadOwnership() { return true; }
    virtual void ReleaseThreadOwnership() {}

    // Immediate-mode drawing through the device's recorder (ImmediateModeRecorder.h).
    virtual void ImmediateVertex(float x, float y, float z) { m_Immediate.Vertex(x, y, z); }
    virtual void ImmediateNormal(float x, float y, float z) { m_Immediate.Normal(x, y, z); }
    virtual void ImmediateColor(float r, float g, float b, float a) { m_Immediate.Color(r, g, b, a); }
    virtual void ImmediateTexCoordAll(float x, float y, float z) { m_Immediate.TexCoordAll(x, y, z); }
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) { m_Immediate.TexCoord(unit, x, y, z); }
    virtual void ImmediateBegin(GfxPrimitiveType type, std::uint32_t channelMask)
    {
        m_Immediate.Begin(type, channelMask);
    }
    virtual void ImmediateEnd() { m_Immediate.End(); }

    // Display lists (threaded client only).
    virtual bool BeginRecording() { return false; }
    virtual bool EndRecording(GfxDisplayList** /*outList*/, const ShaderPropertyStore* /*globalProperties*/)
    {
        return false;
    }

    // Reads a rectangle of the current render target as red, green, blue, alpha bytes, bottom row
    // first, into rgba32 (width x height x 4 bytes).
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) = 0;
    // Reads a rectangle of the current render target into an image at (destX, destY).
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    // Copies a region of the current target into a render texture's surfaces.
    virtual void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                                       int height) = 0;
    // Applies pending state and built-in parameters before a draw.
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall() {}
    // Makes a rendering context current (the OpenGL device's contexts).
    virtual void SetActiveContext(GLContext* /*context*/) {}

    // Frame statistics: zeroing, the timer around the frame, a saved copy.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveFrameStats();
    virtual void RestoreFrameStats();
    // Takes the worker's statistics (threaded client only).
    virtual void SyncFrameStats() {}
    // Depth bias added to every raster state.
    virtual void SetUserDepthBias(float bias, float slopeBias);
    virtual void GetUserDepthBias(float* bias, float* slopeBias) const;

    // Debug labels.
    virtual void SetTextureName(TextureID /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurface* /*surface*/, const char* /*name*/) {}
    virtual void SetBufferName(GfxBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}
    // 1 before a static-batch draw, 2 before a dynamic-batch draw, 0 after either.
    virtual void SetDynamicGeometryDrawInProgress(int /*state*/) {}
    // A place in the order that nothing calls.
    virtual void ReservedNoOpHook() {}
    // Wakes the worker if it waits for commands (threaded client only).
    virtual void FlushCommandStream() {}
    // RenderTextureFormat values.
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }

    // API handles native plugins are given; null for APIs without them (OpenGL keeps its state in
    // the current context).
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID /*texture*/) { return nullptr; }
    virtual void* GetNativeVertexBufferPointer(GfxBuffer* /*buffer*/) { return nullptr; }
    virtual void* GetNativeIndexBufferPointer(GfxBuffer* /*buffer*/) { return nullptr; }
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID /*buffer*/) { return nullptr; }
    virtual void* GetNativeRenderBufferPointer(RenderSurface* surface) { return surface; }
    // Plugin callbacks on the device's thread: with data (dataSize bytes travel with a recorded
    // call), as a device event (event id 6), every plugin's render event, or one callback between
    // the plugin-event brackets.
    virtual void IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                         std::size_t dataSize);
    virtual void InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data);
    virtual void IssuePluginEvent(int eventID);
    virtual void IssuePluginEventWithCallback(PluginEventCallback callback, int eventID);

    // Compute buffers and programs; a device without compute makes nothing.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID /*buffer*/) {}
    virtual void SetComputeBufferData(ComputeBufferID /*buffer*/, const void* /*data*/, std::size_t /*size*/,
                                      std::size_t /*offset*/)
    {
    }
    virtual void GetComputeBufferData(ComputeBufferID /*buffer*/, void* /*destination*/, std::size_t /*size*/,
                                      std::size_t /*offset*/)
    {
    }
    virtual void SetComputeBufferCounterValue(ComputeBufferID /*buffer*/, std::uint32_t /*value*/) {}
    virtual void CopyComputeBufferCount(ComputeBufferID /*source*/, ComputeBufferID /*destination*/,
                                        std::uint32_t /*destinationOffset*/)
    {
    }
    // Random-write targets 0 to 7.
    virtual void SetRandomWriteTargetTexture(int /*index*/, TextureID /*texture*/) {}
    virtual void SetRandomWriteTargetBuffer(int /*index*/, ComputeBufferID /*buffer*/) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTargets() const { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const std::uint8_t* /*code*/, std::size_t /*size*/)
    {
        return ComputeProgramHandle{};
    }
    virtual void DestroyComputeProgram(ComputeProgramHandle& /*program*/) {}
    virtual void ResolveComputeProgramResources(ComputeProgramHandle& /*program*/, ComputeShaderKernel& /*kernel*/,
                                                ComputeShaderConstantBuffers& /*constantBuffers*/,
                                                ComputeShaderParameters& /*parameters*/, int /*flags*/)
    {
    }
    virtual void CreateComputeConstantBuffers(int /*count*/, const std::uint32_t* /*sizes*/,
                                              ComputeConstantBufferHandle* /*out*/)
    {
    }
    virtual void DestroyComputeConstantBuffers(int /*count*/, ComputeConstantBufferHandle* /*buffers*/) {}
    virtual void SetComputeUniform(ComputeProgramHandle /*program*/, const ComputeUniform& /*parameter*/,
                                   int /*elements*/, std::size_t /*size*/, const void* /*data*/)
    {
    }
    virtual void UpdateComputeConstantBuffers(int /*count*/, ComputeConstantBufferHandle* /*buffers*/,
                                              std::uint32_t /*dirtyMask*/, std::uint64_t /*dataSize*/,
                                              const std::uint8_t* /*data*/, const std::uint32_t* /*sizes*/,
                                              const std::uint32_t* /*offsets*/, const int* /*bindPoints*/)
    {
    }
    virtual void UpdateComputeResources(int /*textureCount*/, const TextureBinding* /*textures*/,
                                        const SamplerBinding* /*samplers*/, int /*bufferCount*/,
                                        const ComputeBufferID* /*buffers*/, const int* /*bufferBindPoints*/)
    {
    }
    virtual void SetComputeProgram(ComputeProgramHandle /*program*/) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle /*program*/, std::uint32_t /*x*/, std::uint32_t /*y*/,
                                        std::uint32_t /*z*/)
    {
    }
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle /*program*/, ComputeBufferID /*arguments*/,
                                                std::uint32_t /*argumentsOffset*/)
    {
    }
    // Draws without vertex buffers.
    virtual void DrawNullGeometry(GfxPrimitiveType /*topology*/, int /*vertexCount*/, int /*instanceCount*/) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType /*topology*/, ComputeBufferID /*arguments*/,
                                          std::uint32_t /*argumentsOffset*/)
    {
    }
    virtual void DrawIndexedNullGeometry(GfxPrimitiveType /*topology*/, GfxBuffer* /*indices*/, int /*indexCount*/,
                                         int /*instanceCount*/, int /*startIndex*/)
    {
    }
    virtual void DrawIndexedNullGeometryIndirect(GfxPrimitiveType /*topology*/, GfxBuffer* /*indices*/,
                                                 ComputeBufferID /*arguments*/, std::uint32_t /*argumentsOffset*/)
    {
    }

    // Stereo: the left or right back buffer, the eye being rendered, the viewport scale and offset
    // shaders read ("moxel_StereoScaleOffset").
    virtual void SetStereoTarget(int /*eye*/) {}
    virtual void SetActiveStereoEye(int /*eye*/) {}
    virtual void SetStereoScaleOffset(const Vector2f& scale, const Vector2f& offset);
    // Forwards an event to the active VR device on the device's thread; this build has no VR device.
    virtual void SendVRDeviceEvent(int /*eventType*/, int /*data*/) {}
    // Never called; keeps its place in the order.
    virtual bool AlwaysTrueQuery() { return true; }
    // A value callers fold into render-state cache keys.
    virtual std::uint64_t GetDeviceCacheKey() const { return 0; }
    // True when that display is present and open for rendering.
    virtual bool GetDisplayHandle(int /*displayIndex*/) { return false; }
    // Switches presentation to that display.
    virtual bool ActivateDisplay(int /*displayIndex*/) { return false; }
    // One step of the queued asynchronous texture uploads in a time slice of timeSliceMs with a
    // staging buffer of at least bufferSizeMB, ending after the upload of stopTextureID (0: none);
    // and the steps that wait for one request. Both run the upload functions the texture layer
    // installs (SetAsyncResourceUploadFunctions); nothing without them.
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID);
    virtual void SyncAsyncResourceUpload(TextureID texture, AsyncUploadRequest* request, std::int32_t counter,
                                         int bufferSizeMB);
    // The device records command buffers from jobs itself.
    virtual bool IsNativeGraphicsJobs() const { return false; }
    // Whether end-of-frame job synchronisation happens on the main thread (else in the player
    // loop's asynchronous-graphics step).
    virtual bool ShouldFinishFrameOnMainThread() const { return true; }

    // The device state block: saved into, restored from and copied between devices.
    virtual void SaveStateBlock(std::uint8_t* out) const;
    virtual void RestoreStateBlock(const std::uint8_t* in);
    virtual void CopyContextDataFrom(GfxDevice* other);
    static constexpr std::size_t kStateBlockSize = sizeof(GfxDeviceState);

    // Runs count render jobs after dependsOn: the base one after the other on the calling thread.
    virtual void ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData, void* userData,
                              const JobFence& dependsOn);
    // Blocks of data shared between the main and the render thread; the base passes pointers on.
    virtual void* CreateSharedDataBlock() { return nullptr; }
    virtual void SetSharedDataBlock(void*& destination, const void* source, int /*size*/)
    {
        destination = const_cast<void*>(source);
    }
    virtual void ReleaseSharedDataBlock(void*& block) { block = nullptr; }
    // Makes the device's per-frame dynamic geometry buffer under the device's memory label; null
    // for a device that has none.
    virtual DynamicGeometryBuffer* CreateDynamicGeometryBuffer() = 0;
    // Binds colour and depth surfaces; reached only through SetRenderTargets.
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;

    // The only way to bind render targets: colour entries must be colour surfaces and the depth
    // entry a depth surface, else an error is logged and nothing is bound.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // A new record (AllocRenderSurface) with the description of the given surface; it shares the
    // source's API object.
    RenderSurface* CloneRenderSurface(const RenderSurface* surface);
    // A clone under another texture id that reaches the source's API texture.
    RenderSurface* CreateRenderSurfaceAlias(TextureID textureID, const RenderSurface* surface);

    // After the device's context was recreated: flags 4 uploads every texture again, 2 reports
    // that shaders cannot be reloaded here, 1 releases every render texture (they are made again
    // on their next use). The textures and render textures answer through GetGfxContextChangeHooks.
    void ReloadShadersAfterContextChange(int flags);

    // The device's dynamic geometry buffer, made on first use (CreateDynamicGeometryBuffer, under
    // one process-wide mutex); null when the device has none.
    DynamicGeometryBuffer* GetDynamicGeometryBuffer();
    // Deletes the buffer; the next GetDynamicGeometryBuffer makes a new one.
    void DestroyDynamicGeometryBuffer();

    // The device's default-value buffer of a DefaultVertexBufferKind for at least vertexCount
    // vertices: kept while large enough, else made anew for the next power of two. Null buffer for
    // a kind out of range or when the device gives none.
    DefaultVertexBuffer GetDefaultVertexBuffer(int kind, std::size_t vertexCount);
    // Deletes the default-value buffers (device destructors call it).
    void ReleaseDefaultVertexBuffers();
    // The channels (ShaderChannel mask) draws get a default-value stream for when their mesh lacks
    // them: the capabilities' default-channel mask (the OpenGL device's normals, colours and
    // tangents; none where the device's capabilities name none).
    virtual std::uint32_t GetDefaultVertexChannels() const;
    // Appends, after the streams set, the default-value streams for the wanted channels that
    // present lacks and the device has defaults for: kind 1 for normal and tangent, kind 0 for the
    // others, each at most once, in channel order. Never past the fourth stream; a buffer the
    // device cannot give is skipped.
    void AddDefaultVertexStreams(MeshBuffers& buffers, std::uint32_t vertexCount, std::uint32_t wantedChannels,
                                 std::uint32_t presentChannels);

    // The list of live buffers: a buffer is linked at the tail (moved there when already linked),
    // unlinked when deleted; null is ignored.
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    int GetLiveBufferCount() const;

    // Appends a fence for a job scheduled on the dispatcher after dependsOn; SyncAsyncExecuteJobs
    // waits for it.
    JobFence& AddExecuteAsyncFence(JobFunc jobFunc, void* userData, const JobFence& dependsOn,
                                   JobBatchDispatcher& dispatcher);
    int GetAsyncFenceCount() const { return static_cast<int>(m_AsyncFences.size()); }

    // The stereo eye shaders read ("moxel_StereoEyeIndex").x: 1 for a non-zero eye, else 0.
    void SetStereoActiveEye(int eye);
    // SendVRDeviceEvent with the float's bits as the data word.
    void SendVRDeviceEventWithFloat(int eventType, float value);

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }
    // A number no other device of the process has had: caches kept outside the device key their
    // entries with it, so nothing made by a destroyed device is found again.
    std::uint64_t GetDeviceSerial() const { return m_DeviceSerial; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    int GetStencilRefBits() const { return m_StencilRefBits; }
    bool IsInsideFrame() const { return m_State.insideFrame; }
    bool IsStateChanged() const { return m_State.stateChanged; }
    void ClearStateChanged() { m_State.stateChanged = false; }
    int GetActiveCubemapFace() const { return m_State.activeCubemapFace; }
    int GetActiveMipLevel() const { return m_State.activeMipLevel; }
    int GetActiveDepthSlice() const { return m_State.activeDepthSlice; }
    bool GetInvertProjectionMatrix() const { return m_State.invertProjection; }
    bool GetUserBackfaceInversion() const { return m_State.userBackfaceInversion; }
    int GetForcedCullMode() const { return m_State.forcedCullMode; }
    std::uint32_t GetMatrixChangeBits() const { return m_MatrixChangeBits; }
    void ClearMatrixChangeBits() { m_MatrixChangeBits = 0; }
    const Vector2f& GetStereoScale() const { return m_State.stereoScale; }
    const Vector2f& GetStereoOffset() const { return m_State.stereoOffset; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_State.builtinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_State.builtinParams; }
    GfxDeviceStats& GetFrameStats() { return m_FrameStats; }
    GeometryJobManager& GetGeometryJobs() { return m_GeometryJobs; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedFrameStats; }

protected:
    MemLabelIdentifier m_MemoryLabel;
    std::uint64_t m_DeviceSerial;
    GfxDeviceState m_State;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedFrameStats;
    GfxBuffer* m_DefaultVertexBuffers[kDefaultVertexBufferKindCount] = {};
    int m_StencilRefBits = 0;
    std::uint32_t m_MatrixChangeBits = 0;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    int m_MaxQueuedFrames = -1;
    RenderSurface* m_BackBufferColor = nullptr;
    RenderSurface* m_BackBufferDepth = nullptr;
    DeviceStateCache m_States;
    dynamic_array<VertexDeclaration*> m_VertexDeclarations{kMemGfxDevice};
    // Concrete devices end every geometry job in their destructors, while they can still unmap.
    GeometryJobManager m_GeometryJobs{m_MemoryLabel};
    ImmediateModeRecorder m_Immediate{*this};
    DynamicBatcher m_DynamicBatcher{*this};

private:
    // Waits for every fence of the asynchronous render jobs, last first, and empties the list.
    void WaitForAsyncFences();

    dynamic_array<JobFence> m_AsyncFences{kMemGfxDevice};
    std::atomic<DynamicGeometryBuffer*> m_DynamicGeometryBuffer{nullptr};
    // The head of the circular list of live buffers.
    GfxBuffer m_LiveBuffers;
};

// The base of every device that may also run on a graphics worker thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelIdentifier label) : GfxDevice(label) {}

    GfxThreadableDevice* AsThreadableDevice() override { return this; }

    // A real device binds shaders only through SetShadersThreadable: this reports an error.
    void SetShadersMainThread(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                              const ShaderPropertyStore* globalProperties) override;
    // The device is about to be used on the calling thread: false when it is handed over to the
    // thread that created the client, true when the graphics worker thread starts.
    virtual void BindToCurrentThread(bool /*isWorkerThread*/) {}
    // Binds the per-stage GPU programs and their parameters.
    virtual void SetShadersThreadable(const GpuProgramState& /*state*/, const ShaderPropertyStore* /*localProperties*/,
                                      const ShaderPropertyStore* /*globalProperties*/)
    {
    }
};

// The largest index count of one static-batch draw run.
constexpr std::uint32_t GetStaticBatchIndexLimit()
{
    return 0x60000;
}

// Turns a rectangle measured from the top into one measured from the bottom of an area of that
// height, clipped to the area.
void FlipRectVertically(RectInt& rect, int height);

// How the device drops references of the mesh and texture data blocks handed to it: their
// subsystems install the release of their own blocks at start-up (null uninstalls).
using SharedMeshDataRelease = void (*)(SharedMeshData* data);
using SharedTextureDataRelease = void (*)(SharedTextureData* data);
void SetSharedMeshDataRelease(SharedMeshDataRelease release);
void SetSharedTextureDataRelease(SharedTextureDataRelease release);
// How a device destroys and frees a shader sub-program: the shader subsystem installs it at
// start-up (null uninstalls). Null sub-programs, and any while nothing is installed, are left alone.
// The device names itself: the sub-program's own device program goes back to it, also when the
// device destroys deferred sub-programs in its teardown, where the registry no longer finds it.
using ShaderSubProgramDestroy = void (*)(ShaderSubProgram* subProgram, GfxDevice& device);
void SetShaderSubProgramDestroy(ShaderSubProgramDestroy destroy);
void DestroyShaderSubProgram(ShaderSubProgram* subProgram, GfxDevice& device);
