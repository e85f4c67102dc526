#pragma once
// Test helper: a null device that writes one line of text per call it receives (with the values
// that reached it, buffers and surfaces by their contents, data by its size and a hash), and the
// thread each call came on. The lines of a script run directly and through the client must be the
// same. The trace outlives the device (the worker destroys it).

#include <cstdint>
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
    std::size_t Size();
};

// FNV-1a of the bytes.
std::uint64_t HashBytes(const void* data, std::size_t size);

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

private:
    // Calls made while the device is handed over between threads are not part of a script.
    void Add(const std::string& line) { m_Trace.Add(line); }
    GfxTrace& m_Trace;
    std::vector<std::vector<std::uint8_t>> m_Mapped;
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
