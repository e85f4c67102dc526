#pragma once
// Test helper: a null device that writes one line of text per call it receives (with the values
// that reached it, buffers and surfaces by their contents, data by its size and a hash), and the
// thread each call came on. The lines of a script run directly and through the client must be the
// same. The trace outlives the device (the worker destroys it).

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Threads/ThreadIdentity.h"

struct GfxTrace
{
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<ThreadId> threads;

    void Add(const std::string& line);
    std::vector<std::string> Lines();
    // Whether every call came on that thread, or none did.
    bool AllOn(ThreadId thread);
    bool NoneOn(ThreadId thread);
    // The lines of the calls that came on that thread.
    std::vector<std::string> LinesOn(ThreadId thread);
    std::size_t Size();
};

// FNV-1a of the bytes.
std::uint64_t HashBytes(const void* data, std::size_t size);
// A buffer and a surface by what they are, not where they lie.
std::string Describe(const GfxBuffer* buffer);
std::string Describe(const RenderSurface* surface);

class TraceGfxDevice : public NullGfxDevice
{
public:
    explicit TraceGfxDevice(GfxTrace& trace) : m_Trace(trace) {}
    ~TraceGfxDevice() override;

    void Clear(std::uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetInvertCulling(bool invert) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetActiveStereoEye(int eye) override;
    void SendVRDeviceEvent(int eventType, int data) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount, int instanceCount,
                                 int startIndex) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                              std::size_t offset) override;
    // Fills the destination with its byte offsets.
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                              std::size_t offset) override;
    void SetWorldMatrix(const Matrix4x4f& world) override;
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void SetTextures(int stage, int count, const TextureBinding* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     std::uint32_t channelMask) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size, int width,
                         int height, int format, int mipCount, std::uint32_t uploadFlags, int usageMode) override;
    void DeleteTexture(TextureID texture) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    GpuProgram* CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output) override;
    void SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                              const ShaderPropertyStore* globalProperties) override;
    // A buffer that records what it is given (RecordingGeometryBuffer).
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;
    bool AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Compute, skinning, indirect draws, textures, surfaces, names, plugins and uploads
    // (TraceGfxDeviceResources.cpp). Handles the device hands out are numbered from 1, so that
    // traces of different runs compare equal.
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // Writes 77 into the kernel's first word.
    void ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel& kernel,
                                        ComputeShaderConstantBuffers& constantBuffers,
                                        ComputeShaderParameters& parameters, int flags) override;
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeConstantBufferHandle* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::uint64_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureBinding* textures, const SamplerBinding* samplers,
                                int bufferCount, const ComputeBufferID* buffers, const int* bufferBindPoints) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter, int elements,
                           std::size_t size, const void* data) override;
    void DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                std::uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        std::uint32_t argumentsOffset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, std::uint32_t channelMask, int topology,
                             ComputeBufferID arguments, std::uint32_t argumentsOffset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices, ComputeBufferID arguments,
                                         std::uint32_t argumentsOffset) override;
    void ReleaseRefCountedObject(GfxRefCountedObject* object) override;
    GpuSkinningInfo* CreateGpuSkinningInfo() override;
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override;
    void UpdateSkinBonePoses(GpuSkinningInfo* info, SkinMeshJobInfo* job) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, std::uint32_t channelMask,
                   bool flushNow) override;
    void RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                              int height, int elementCount, int format, int mipCount,
                              std::uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                                int cubeCount, int format, int mipCount, std::uint32_t uploadFlags) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationMipCount) override;
    // Tiles of (texture mod 7 + 2) x 3.
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format,
                                          int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data,
                                 std::size_t size, int rowPitch) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth) override;
    void HintColorSurfaceReleased(RenderSurface* surface, bool discard) override;
    void HintDepthSurfaceReused(RenderSurface* surface, int which, int first, int second, std::uint8_t flags,
                                float value) override;
    void SetSurfaceMSAAFlags(RenderSurface* surface, int flags) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    // The texture id times 16.
    void* GetNativeTexturePointer(TextureID texture) override;
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                 std::size_t dataSize) override;
    void InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data) override;
    bool ActivateDisplay(int displayIndex) override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void UpdateConstantBuffer(int id, int size, const void* data) override;

private:
    // Calls made while the device is handed over between threads are not part of a script.
    void Add(const std::string& line) { m_Trace.Add(line); }
    GfxTrace& m_Trace;
    // The mapped ranges of open buffer writes, by buffer.
    std::map<const GfxBuffer*, std::vector<std::uint8_t>> m_Mapped;
    std::uintptr_t m_NextHandle = 0;
};

// The threading modes a test runs a script in.
enum TracedDeviceMode
{
    kDirect = 0,
    kThreaded = 1,
    kClientOnCallingThread = 2,
};

// The device of a mode over a trace: the trace device itself (mode 0), or a client in front of
// one; CreateTracedDevice passes any creation flags to the client creator.
GfxDevice* MakeTracedDevice(TracedDeviceMode mode, GfxTrace& trace);
GfxDevice* CreateTracedDevice(GfxTrace& trace, std::uint32_t flags);
// Destroys it and puts the threading mode back.
void DestroyTracedDevice(GfxDevice* device);
